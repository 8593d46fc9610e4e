/*
 * Runs one QXF to SWF conversion on the worker thread and reports its outcome through the message
 * signal. Each failure is thrown as translated text and caught in run. Unwinding runs the
 * ConversionFiles destructor, which closes the files and removes the unfinished output, so only a
 * successful commit leaves a file at the target.
 */
#include "ConvertQXFSWFThread.h"

#include "CHalvane.h"
#include "ConversionFiles.h"
#include "conversion_settings.h"
#include "cut_off_movie.h"
#include "log_lines.h"

#include <exception>

void ConvertQXFSWFThread::set_paths(const QString& inputPath, const QString& outputPath) {
    input = inputPath;
    output = outputPath;
}

void ConvertQXFSWFThread::run() {
    emit message(tr("Converting to SWF format..."));
    try {
        CHalvane movie;
        sornel::ConversionFiles files(input.toStdString(), output.toStdString());
        if (files.outputIsInput())
            throw tr("The input file <B>%1</B> cannot be its own output.")
                .arg(input.toHtmlEscaped());
        if (!files.open())
            throw tr("Error during files opening.");
        if (!movie.OpenFile(files.input(), nullptr, 0, 0) ||
            sornel::endsBeforeItsDeclaredLength(movie))
            throw tr("Reading Error.");
        // The write makes an uncompressed SWF 8 without a post area.
        sornel::chooseSWFOutput(movie);
        // commit runs only after a successful write, so a failed write never replaces the target.
        if (!movie.WriteToFile(files.output(), 0, 0, 0, 8) || !files.commit())
            throw tr("Writing Error.");
    } catch (const QString& text) {
        emit message(sornel::errorLine(text));
        return;
    } catch (const std::exception& error) {
        // Library error text is HTML-escaped before it enters the log line; the QString messages
        // above carry their own markup.
        emit message(sornel::errorLine(tr(error.what()).toHtmlEscaped()));
        return;
    } catch (...) {
        emit message(sornel::errorLine(tr("Unknown error!")));
        return;
    }
    emit message(sornel::successLine(tr("Done.")));
}
