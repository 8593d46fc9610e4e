// Progress reports, the stop request and the restore step that ends every write.

#include "CHalvane.h"
#include "action_dialect.h"
#include "tag_writer_constants.h"

#include <atomic>

// Callers reserve the document themselves: the stop byte must keep its width.
static_assert(sizeof(std::atomic<uint8_t>) == sizeof(uint8_t) &&
                  std::atomic<uint8_t>::is_always_lock_free,
              "the stop byte is read and written without a lock");

namespace {

constexpr uint8_t kStopRequested = 0x80;
constexpr int kProgressTotal = 100;

} // namespace

void CHalvane::ReportProgress(int value, const char* text) {
    if (statusCallback)
        statusCallback(statusContext, value, kProgressTotal, 0, const_cast<char*>(text));
}

bool CHalvane::IsStopRequested() {
    return operationMode.load() == kStopRequested;
}

// Converted image and sound bodies without the keep mark, the control records' skip marks and
// the post list return to their state before the write, also after a stop. Action blocks
// rewritten for QXF stay, and are written again by the next QXF write.
void CHalvane::RestoreAfterWrite(int value) {
    ReportProgress(value + 1, "Restore original status of flash content...");
    RollbackConvertedTags(imageTags);
    RollbackConvertedTags(soundTags);
    action_dialect::SetDeviceBodiesWritten(actionTags, true);
    ResetSkipModeAllObjectCtrlTags(tag_writer::kWriteSkipOnce);
    FreeAllPostTags();
    writeLimit = nullptr;
    writeOverrun = 0;
    ReportProgress(kProgressTotal, "Ended...");
    operationMode = 0;
}
