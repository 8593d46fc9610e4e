// Every corpus movie, cut short and with seeded byte mutations: each variant opens with a fresh
// document or fails cleanly, what opens is written from that document, and every output opens
// again. The variants of a movie take the three output forms in turn (plain SWF, compressed SWF,
// QXF with a post area), so that every movie reaches every writer while the whole corpus stays
// within a minute under the sanitizers: writing each variant in all three forms would triple
// the time for the same parser inputs.

#include "CHalvane.h"
#include "corpus.h"
#include "movie_variants.h"
#include "variant_trace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <vector>

namespace {

using robustness::Bytes;
using robustness::Variant;

struct Tally {
    unsigned variants = 0;
    unsigned opened = 0;
    unsigned outputs = 0;
};

struct OutputForm {
    const char* name;
    signed char toQXF;
    signed char compressed;
    signed char postArea;
};

constexpr OutputForm kOutputForms[] = {
    {"plain SWF", 0, 0, 0},
    {"compressed SWF", 0, 1, 0},
    {"QXF with a post area", 1, 0, 1},
};

constexpr unsigned char kOutputVersion = 8;

unsigned Open(CHalvane& document, const Bytes& bytes) {
    Bytes copy = bytes; // the document reads from a mutable buffer
    unsigned int result = 0;
    return document.OpenBuffer(copy.data(), static_cast<unsigned>(copy.size()), nullptr, nullptr,
                               &result, nullptr, 0, 0);
}

// The converter plug-in's choices for each direction: images converted to the target's forms.
void ChooseOutput(CHalvane& document, const OutputForm& form) {
    if (form.toQXF) {
        document.SetOutputImageCompFactor(3);
        document.SetOutputSoundFormat(0x3FFFF);
        document.SetOutputEngineFeatures(0);
        document.SetOutputImageFormat(1, 3, 1);
    } else {
        document.SetOutputImageFormat(1, 3, 0);
    }
}

// The opened movie written in one form; empty when the document holds nothing writable.
Bytes Written(CHalvane& document, const OutputForm& form) {
    ChooseOutput(document, form);
    unsigned char* out = nullptr;
    const unsigned size =
        document.WriteToBuffer(&out, form.toQXF, form.compressed, form.postArea, kOutputVersion);
    if (!out)
        return {};
    Bytes written(size);
    std::memcpy(written.data(), out, size);
    std::free(out);
    return written;
}

void CheckVariant(const Variant& variant, const OutputForm& form, Tally* tally) {
    robustness::VariantTrace trace(variant.name);
    ++tally->variants;
    Bytes written;
    {
        CHalvane document;
        if (Open(document, variant.bytes) == 0)
            return;
        ++tally->opened;
        written = Written(document, form);
    }
    if (written.empty())
        return;
    ++tally->outputs;
    CHalvane reopened;
    EXPECT_NE(Open(reopened, written), 0u)
        << variant.name << ": the " << form.name << " written from it does not open";
}

TEST(MutatedCorpus, EveryCutAndMutatedMovieOpensOrFailsCleanlyAndWhatOpensWritesAndReopens) {
    TARVO_REQUIRE_CORPUS();
    const auto started = std::chrono::steady_clock::now();
    Tally tally;
    for (const char* folder : {"swf-tags", "avm1"}) {
        for (const auto& path : tarvo::test::corpusMovies(folder)) {
            const std::string name = std::string(folder) + "/" + path.filename().string();
            const Bytes movie = tarvo::test::readFile(path);
            const Bytes plain = robustness::PlainForm(movie);
            std::vector<Variant> variants = robustness::Cuts(name, movie);
            for (Variant& mutation : robustness::Mutations(name, plain.empty() ? movie : plain))
                variants.push_back(std::move(mutation));
            for (size_t i = 0; i < variants.size(); ++i)
                CheckVariant(variants[i], kOutputForms[i % std::size(kOutputForms)], &tally);
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    EXPECT_GT(tally.opened, 0u);
    std::cout << tally.variants << " variants, " << tally.opened << " opened, " << tally.outputs
              << " written and reopened, in " << took.count() << " s\n";
}

} // namespace
