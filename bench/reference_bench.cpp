// Reference rows: libjpeg-turbo on the pixels the lossy device codecs take, and zlib on the movie
// bodies that opening and writing a compressed movie inflate and deflate.
#include "bench_rows.h"
#include "jpeg_reference.h"
#include "movie_inputs.h"

#include <zlib.h>

namespace tarvo::bench {

namespace {

// Index i of the result holds the interleaved pixels of inputs[i], which both JPEG rows depend on.
std::vector<Bytes> interleavedImages(const std::vector<const Planes*>& inputs) {
    std::vector<Bytes> pixels;
    for (const Planes* image : inputs) {
        pixels.push_back(interleavedRgb(*image));
    }
    return pixels;
}

// The pixels are interleaved before the loop, so only encoding is timed.
void jpegEncodeRow(benchmark::State& state, ImageSet set) {
    const std::vector<const Planes*> inputs = images(set);
    const std::vector<Bytes> pixels = interleavedImages(inputs);
    const int quality = matchedJpegQuality().quality;
    size_t encodedBytes = 0;
    for (auto _ : state) {
        // Reset on each iteration, so after the loop it holds the total of a single pass, which
        // feeds the bytes/pixel counter.
        encodedBytes = 0;
        for (size_t i = 0; i < inputs.size(); ++i) {
            encodedBytes +=
                encodeJpeg(pixels[i].data(), inputs[i]->width, inputs[i]->height, quality).size();
        }
        // Uses the summed sizes so the encodes cannot be dropped as unused work.
        benchmark::DoNotOptimize(encodedBytes);
    }
    countPixels(state, totalPixels(inputs));
    state.counters["quality"] = quality;
    // Example: two images of 1000 pixels each that encode to 300 bytes in all give 0.15.
    state.counters["bytes/pixel"] = static_cast<double>(encodedBytes) / totalPixels(inputs);
}

void jpegDecodeRow(benchmark::State& state, ImageSet set) {
    const std::vector<const Planes*> inputs = images(set);
    // Not const: each image's buffer also receives its own decode, and its size caps the output.
    std::vector<Bytes> pixels = interleavedImages(inputs);
    const int quality = matchedJpegQuality().quality;
    std::vector<Bytes> streams;
    // Each image is encoded once before the loop, so the loop times decoding only.
    for (size_t i = 0; i < inputs.size(); ++i) {
        streams.push_back(
            encodeJpeg(pixels[i].data(), inputs[i]->width, inputs[i]->height, quality));
    }
    for (auto _ : state) {
        for (size_t i = 0; i < streams.size(); ++i) {
            if (!decodeJpeg(streams[i], pixels[i].data(), pixels[i].size())) {
                state.SkipWithError("a JPEG did not decode");
                // Returning after SkipWithError ends the row, and the counters are left unset.
                return;
            }
        }
    }
    countPixels(state, totalPixels(inputs));
    state.counters["quality"] = quality;
}

// zlib rows report the uncompressed bytes per second, the measure of a movie's size.
void countBodyBytes(benchmark::State& state, size_t bytesPerIteration) {
    // Example: 50 iterations over 2 MB of bodies record 100 MB, which the library reports per
    // second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesPerIteration));
}

size_t totalSize(const std::vector<Bytes>& parts) {
    size_t size = 0;
    for (const Bytes& part : parts) {
        size += part.size();
    }
    return size;
}

bool inflateInto(const Bytes& stream, Bytes& body) {
    // Starts as the output capacity and receives the count written. An inflated stream must fill
    // body exactly: fewer bytes fail the size check, and more give a result other than Z_OK.
    uLongf produced = body.size();
    return uncompress(body.data(), &produced, stream.data(), static_cast<uLong>(stream.size())) ==
               Z_OK &&
           produced == body.size();
}

size_t deflateInto(const Bytes& body, Bytes& stream) {
    // Starts as the capacity of stream. A failed compress2 returns 0, so it adds nothing to a
    // row's total.
    uLongf produced = stream.size();
    if (compress2(stream.data(), &produced, body.data(), static_cast<uLong>(body.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK) {
        return 0;
    }
    return produced;
}

Bytes deflated(const Bytes& body) {
    // compressBound is the worst-case output size, so compress2 has room. The resize then trims
    // the vector to the real length, or to empty on failure.
    Bytes stream(compressBound(static_cast<uLong>(body.size())));
    stream.resize(deflateInto(body, stream));
    return stream;
}

void inflateRow(benchmark::State& state, const std::vector<Bytes>* streams,
                const std::vector<Bytes>* bodies) {
    // Each output buffer is sized to its expected body before timing and is overwritten on every
    // iteration.
    std::vector<Bytes> outputs;
    for (const Bytes& body : *bodies) {
        outputs.emplace_back(body.size());
    }
    for (auto _ : state) {
        // streams and bodies are paired by index and must have the same length and order.
        for (size_t i = 0; i < streams->size(); ++i) {
            if (!inflateInto((*streams)[i], outputs[i])) {
                state.SkipWithError("a body did not inflate");
                return;
            }
        }
    }
    countBodyBytes(state, totalSize(*bodies));
    state.counters["movies"] = static_cast<double>(bodies->size());
}

void deflateRow(benchmark::State& state, const std::vector<Bytes>* bodies) {
    std::vector<Bytes> outputs;
    for (const Bytes& body : *bodies) {
        // Worst-case capacity per body, allocated outside the timing.
        outputs.emplace_back(compressBound(static_cast<uLong>(body.size())));
    }
    size_t compressedBytes = 0;
    for (auto _ : state) {
        compressedBytes = 0;
        for (size_t i = 0; i < bodies->size(); ++i) {
            compressedBytes += deflateInto((*bodies)[i], outputs[i]);
        }
        benchmark::DoNotOptimize(compressedBytes);
    }
    countBodyBytes(state, totalSize(*bodies));
    // Taken from the last pass. Example: 10 MB of bodies deflated to 2.5 MB give a ratio of 4.
    state.counters["ratio"] = static_cast<double>(totalSize(*bodies)) / compressedBytes;
}

// The concatenated body as one movie would carry it, with the stream it deflates to.
const std::vector<Bytes>& largeBody() {
    // Built on first use and kept for the run. The single body is wrapped in a one-element vector
    // so the shared inflate and deflate rows can take it.
    static const std::vector<Bytes> body{corpusMovieBodies().concatenated};
    return body;
}

const std::vector<Bytes>& largeBodyStream() {
    // Deflated once at the default level from the body above, so inflating it gives that body back
    // exactly.
    static const std::vector<Bytes> stream{deflated(largeBody().front())};
    return stream;
}

// The large movie's body alone, as the library wrote it compressed: its zlib stream and the bytes
// the stream holds. Fetched inside the row, so that a filtered run does not assemble it.
struct AssembledBody {
    std::vector<Bytes> stream;
    std::vector<Bytes> body;
};

AssembledBody assembledBody(unsigned copies) {
    AssembledBody parts;
    // The compressed movie gives the zlib stream and the plain one the matching body. inflateInto
    // checks that the stream inflates to exactly that length.
    parts.stream.push_back(bytesAfterFileHeader(assembledCompressedMovie(copies)));
    parts.body.push_back(bytesAfterFileHeader(assembledMovie(copies)));
    return parts;
}

void assembledInflateRow(benchmark::State& state, unsigned copies) {
    // parts is local, and the pointers handed to inflateRow stay valid because the row finishes
    // inside this call.
    const AssembledBody parts = assembledBody(copies);
    inflateRow(state, &parts.stream, &parts.body);
}

void assembledDeflateRow(benchmark::State& state, unsigned copies) {
    const AssembledBody parts = assembledBody(copies);
    deflateRow(state, &parts.body);
}

} // namespace

// Each image set gets an encode row and a decode row. The zlib rows follow, first over the
// separate corpus bodies, then over the concatenated body, then over the large assembled movie.
void registerReferenceRows() {
    for (ImageSet set : {ImageSet::Corpus, ImageSet::Generated}) {
        const std::string suffix = imageSetName(set);
        benchmark::RegisterBenchmark(("reference/libjpeg-turbo/encode/" + suffix).c_str(),
                                     jpegEncodeRow, set)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("reference/libjpeg-turbo/decode/" + suffix).c_str(),
                                     jpegDecodeRow, set)
            ->Unit(benchmark::kMillisecond);
    }
    const MovieBodies& movies = corpusMovieBodies();
    // The registration keeps pointers into the corpus bodies and reads them when the row runs.
    benchmark::RegisterBenchmark("reference/zlib/inflate/corpus-cws", inflateRow,
                                 &movies.compressed, &movies.inflated)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("reference/zlib/deflate/corpus-cws", deflateRow, &movies.inflated)
        ->Unit(benchmark::kMillisecond);
    // The calls in the arguments build and deflate the concatenated body here at registration,
    // before any filter applies.
    benchmark::RegisterBenchmark("reference/zlib/inflate/corpus-concatenated", inflateRow,
                                 &largeBodyStream(), &largeBody())
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("reference/zlib/deflate/corpus-concatenated", deflateRow,
                                 &largeBody())
        ->Unit(benchmark::kMillisecond);
    const std::string large = assembledName(kLargeMovieCopies);
    // Only the copy count is bound here; assembledInflateRow fetches the movie when the row runs.
    benchmark::RegisterBenchmark(("reference/zlib/inflate/" + large).c_str(), assembledInflateRow,
                                 kLargeMovieCopies)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("reference/zlib/deflate/" + large).c_str(), assembledDeflateRow,
                                 kLargeMovieCopies)
        ->Unit(benchmark::kMillisecond);
}

} // namespace tarvo::bench
