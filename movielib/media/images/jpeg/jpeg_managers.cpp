// libjpeg managers of our own: errors that jump back, memory sources and destinations.

#include "jpeg_managers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace halvane::images::jpeg {

namespace {

// The cast holds because both installers return &manager->base, the first member of
// JumpingErrorManager. longjmp passes 1, so the armed setjmp returns nonzero.
[[noreturn]] void jumpBack(j_common_ptr codec) {
    std::longjmp(reinterpret_cast<JumpingErrorManager*>(codec->err)->jump, 1);
}

void ignoreMessage(j_common_ptr, int) {}
void ignoreOutput(j_common_ptr) {}
// Writes an empty string, so anything that prints a formatted message prints nothing.
void formatNothing(j_common_ptr, char* buffer) {
    buffer[0] = '\0';
}
void resetNothing(j_common_ptr) {}

void discardFormattedMessage(j_common_ptr codec) {
    char message[JMSG_LENGTH_MAX];
    codec->err->format_message(codec, message);
}

// Never returns to libjpeg, which does not expect error_exit to return.
[[noreturn]] void encoderFatal(j_common_ptr codec) {
    codec->err->output_message(codec);
    jumpBack(codec);
}

MemorySource* sourceOf(j_decompress_ptr decoder) {
    return reinterpret_cast<MemorySource*>(decoder->src);
}

// Leaves the buffer empty, so the first read calls fillSource.
void startSource(j_decompress_ptr decoder) {
    decoder->src->bytes_in_buffer = 0;
}

// Has static storage, so RewindHeldBytes can recognise pointers into it by address.
const JOCTET kEndOfImage[] = {0xFF, JPEG_EOI};

// Hands over all remaining data in one call and then sets position to end. Every later call
// supplies the two-byte EOI instead, so decoding never suspends. For example, 1000 bytes of data
// give one fill of 1000 bytes, then EOI on each further call.
boolean fillSource(j_decompress_ptr decoder) {
    MemorySource* source = sourceOf(decoder);
    if (source->position >= source->end) {
        decoder->src->next_input_byte = kEndOfImage;
        decoder->src->bytes_in_buffer = sizeof kEndOfImage;
        return TRUE;
    }
    decoder->src->next_input_byte = source->position;
    decoder->src->bytes_in_buffer = size_t(source->end - source->position);
    source->position = source->end;
    return TRUE;
}

// Zero and negative counts are ignored. A skip past the held bytes moves position by the rest,
// clamped to end. For example, with 10 bytes held and a skip of 25, position advances by 15, or
// stops at the end, after which the next fill gives EOI.
void skipSource(j_decompress_ptr decoder, long count) {
    if (count <= 0)
        return;
    jpeg_source_mgr* base = decoder->src;
    const size_t n = size_t(count);
    if (n <= base->bytes_in_buffer) {
        base->next_input_byte += n;
        base->bytes_in_buffer -= n;
        return;
    }
    MemorySource* source = sourceOf(decoder);
    const size_t rest = std::min(n - base->bytes_in_buffer, size_t(source->end - source->position));
    base->bytes_in_buffer = 0;
    source->position += rest;
}

void endSource(j_decompress_ptr) {}

MemoryDestination* destinationOf(j_compress_ptr encoder) {
    return reinterpret_cast<MemoryDestination*>(encoder->dest);
}

void startDestination(j_compress_ptr encoder) {
    MemoryDestination* destination = destinationOf(encoder);
    destination->base.next_output_byte = destination->buffer;
    destination->base.free_in_buffer = destination->bufferSize;
    destination->writtenSize = 0;
}

// Doubles the buffer; contents are kept and writing goes on after them.
boolean growDestination(j_compress_ptr encoder) {
    // Since libjpeg calls this only when the buffer is full, used equals bufferSize. A buffer of
    // size 0 grows to 4096, and one of 4096 grows to 8192 with writing resuming at offset 4096.
    // When realloc fails, the old block stays in buffer.
    MemoryDestination* destination = destinationOf(encoder);
    const uint32_t used = destination->bufferSize;
    const uint64_t grown = std::max<uint64_t>(uint64_t{used} * 2, 4096);
    if (grown > std::numeric_limits<uint32_t>::max())
        ERREXIT(encoder, JERR_OUT_OF_MEMORY);
    auto* buffer = static_cast<uint8_t*>(std::realloc(destination->buffer, size_t(grown)));
    if (!buffer)
        ERREXIT(encoder, JERR_OUT_OF_MEMORY);
    destination->buffer = buffer;
    destination->bufferSize = uint32_t(grown);
    destination->base.next_output_byte = buffer + used;
    destination->base.free_in_buffer = size_t(grown) - used;
    return TRUE;
}

// For example, a bufferSize of 8192 with 1000 bytes free gives a writtenSize of 7192.
void endDestination(j_compress_ptr encoder) {
    MemoryDestination* destination = destinationOf(encoder);
    destination->writtenSize = destination->bufferSize - uint32_t(destination->base.free_in_buffer);
}

} // namespace

// Must run before jpeg_create_*; the pointer it returns goes into the codec's err field.
jpeg_error_mgr* InstallSilentErrorManager(JumpingErrorManager* manager) {
    jpeg_error_mgr* base = jpeg_std_error(&manager->base);
    base->error_exit = jumpBack;
    base->emit_message = ignoreMessage;
    base->output_message = ignoreOutput;
    base->format_message = formatNothing;
    base->reset_error_mgr = resetNothing;
    return base;
}

// The other hooks keep jpeg_std_error's defaults, and those that report go through output_message,
// which discards the text.
jpeg_error_mgr* InstallEncoderErrorManager(JumpingErrorManager* manager) {
    jpeg_error_mgr* base = jpeg_std_error(&manager->base);
    base->error_exit = encoderFatal;
    base->output_message = discardFormattedMessage;
    return base;
}

// Nothing is allocated here, so source and data must outlive the decode.
void SetMemorySource(j_decompress_ptr decoder, MemorySource* source, const uint8_t* data,
                     size_t length) {
    source->base.init_source = startSource;
    source->base.fill_input_buffer = fillSource;
    source->base.skip_input_data = skipSource;
    source->base.resync_to_restart = jpeg_resync_to_restart;
    source->base.term_source = endSource;
    source->base.next_input_byte = nullptr;
    source->base.bytes_in_buffer = 0;
    source->position = data;
    source->end = data + length;
    decoder->src = &source->base;
}

// Pointers handed out by fillSource point into the data itself, so setting position back to them
// lets the next fill offer those bytes again.
void RewindHeldBytes(j_decompress_ptr decoder, MemorySource* source) {
    const JOCTET* held = decoder->src->next_input_byte;
    // Only bytes that came from the data go back; the supplied end marker has no place in it.
    const bool heldFromData =
        held && decoder->src->bytes_in_buffer > 0 && held != kEndOfImage && held != kEndOfImage + 1;
    if (!heldFromData)
        return;
    source->position = held;
    decoder->src->bytes_in_buffer = 0;
}

// The manager is allocated once per compressor and freed by jpeg_destroy_compress; later calls
// reuse it. growDestination may reallocate the buffer, so callers read the buffer field afterwards
// rather than keep the pointer they passed.
MemoryDestination* SetMemoryDestination(j_compress_ptr encoder, uint8_t* buffer, uint32_t size) {
    if (!encoder->dest) {
        encoder->dest = static_cast<jpeg_destination_mgr*>((*encoder->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(encoder), JPOOL_PERMANENT, sizeof(MemoryDestination)));
    }
    auto* destination = reinterpret_cast<MemoryDestination*>(encoder->dest);
    destination->base.init_destination = startDestination;
    destination->base.empty_output_buffer = growDestination;
    destination->base.term_destination = endDestination;
    destination->buffer = buffer;
    destination->bufferSize = size;
    destination->writtenSize = 0;
    return destination;
}

} // namespace halvane::images::jpeg
