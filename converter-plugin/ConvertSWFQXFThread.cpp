/*
 * Runs one SWF to QXF conversion on the worker thread and reports its outcome through the message
 * signal. Failures are thrown as translated text. Unwinding lets ConversionFiles close both files
 * and remove the unfinished output, so the target changes only when commit succeeds.
 */
#include "ConvertSWFQXFThread.h"

#include "CHalvane.h"
#include "ConversionFiles.h"
#include "conversion_settings.h"
#include "cut_off_movie.h"
#include "log_lines.h"

void ConvertSWFQXFThread::set_paths(const QString& inputPath, const QString& outputPath) {
    input = inputPath;
    output = outputPath;
}

void ConvertSWFQXFThread::run() {
    emit message(tr("Converting to QXF format..."));
    try {
        sornel::ConversionFiles files(input.toStdString(), output.toStdString());
        if (files.outputIsInput())
            throw tr("The input file <B>%1</B> cannot be its own output.")
                .arg(input.toHtmlEscaped());
        // The open result is taken before the movie is built and checked after it. Because the
        // movie is declared after files, it is destroyed before files cleans up.
        const bool opened = files.open();
        CHalvane movie;
        if (!opened)
            throw tr("Error during files opening.");
        if (!movie.OpenFile(files.input(), nullptr, 0, 0) ||
            sornel::endsBeforeItsDeclaredLength(movie))
            throw tr("Reading Error.");
        sornel::chooseQXFOutput(movie);
        // The target is replaced only when both the write and the commit succeed.
        if (!movie.WriteToFile(files.output(), 1, 0, 0, 8) || !files.commit())
            throw tr("Writing Error.");
    } catch (const QString& text) {
        emit message(sornel::errorLine(text));
        return;
    } catch (...) {
        emit message(sornel::errorLine(tr("Unknown error!")));
        return;
    }
    emit message(sornel::successLine(tr("Done.")));
}
