#pragma once

// The entry functions of the fuzz targets. Each takes any bytes, runs one piece of the library
// over them and returns 0; a fault shows as a sanitizer report. The libFuzzer programs and the
// replay test of kept inputs call the same functions.

#include <cstddef>
#include <cstdint>

#define TARVO_DECLARE_FUZZ_TARGET(name)                                                            \
    namespace tarvo::fuzz::name {                                                                  \
    int fuzzOne(const uint8_t* data, size_t size);                                                 \
    }

TARVO_DECLARE_FUZZ_TARGET(parser_tag)
TARVO_DECLARE_FUZZ_TARGET(parser_stream)
TARVO_DECLARE_FUZZ_TARGET(records_shapes)
TARVO_DECLARE_FUZZ_TARGET(image_dct)
TARVO_DECLARE_FUZZ_TARGET(image_bindct)
TARVO_DECLARE_FUZZ_TARGET(image_lossless)
TARVO_DECLARE_FUZZ_TARGET(alpha_plane)
TARVO_DECLARE_FUZZ_TARGET(image_converter)
TARVO_DECLARE_FUZZ_TARGET(sound_wav)
TARVO_DECLARE_FUZZ_TARGET(sound_adpcm)
TARVO_DECLARE_FUZZ_TARGET(sound_mp3)
TARVO_DECLARE_FUZZ_TARGET(sound_define)
TARVO_DECLARE_FUZZ_TARGET(decompiler)
TARVO_DECLARE_FUZZ_TARGET(action_optimizer)
TARVO_DECLARE_FUZZ_TARGET(metadata_text)
TARVO_DECLARE_FUZZ_TARGET(document_open_write)
TARVO_DECLARE_FUZZ_TARGET(bitmap_file)
TARVO_DECLARE_FUZZ_TARGET(document_calls)

#undef TARVO_DECLARE_FUZZ_TARGET
