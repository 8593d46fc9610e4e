#include "ConvertSWFQXFThread.h"

#include "CHalvane.h"
#include "ConversionFiles.h"
#include "cut_off_movie.h"
#include "log_lines.h"

void ConvertSWFQXFThread::set_paths(const QString& inputPath, const QString& outputPath) {
    input = inputPath;
    output = outputPath;
}

namespace {

// A plain QXF 8 at the opened movie's frame rate and count: device image forms at quality 3,
// every sound format, action blocks as they are, no engine features, high quality at once.
void chooseQXFOutput(CHalvane& movie) {
    movie.SetOutputImageCompFactor(3);
    movie.SetOutputFormat(1, 0, 0, 8, 0.0f, 0, 1);
    movie.SetOutputSoundFormat(0x3FFFF);
    movie.EnableActionScriptOptimize(0);
    movie.SetOutputEngineFeatures(0);
    movie.SetOutputImageFormat(1, 3, 1);
    movie.SetHighQuality(2, 1);
}

} // namespace

void ConvertSWFQXFThread::run() {
    emit message(tr("Converting to QXF format..."));
    try {
        sornel::ConversionFiles files(input.toStdString(), output.toStdString());
        if (files.outputIsInput())
            throw tr("The input file <B>%1</B> cannot be its own output.")
                .arg(input.toHtmlEscaped());
        const bool opened = files.open();
        CHalvane movie;
        if (!opened)
            throw tr("Error during files opening.");
        if (!movie.OpenFile(files.input(), nullptr, 0, 0) ||
            sornel::endsBeforeItsDeclaredLength(movie))
            throw tr("Reading Error.");
        chooseQXFOutput(movie);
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
