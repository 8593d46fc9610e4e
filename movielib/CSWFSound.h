#pragma once

// CSWFSound: MP3 files and buffers cut into SWF sound records.

#include <cstdint>
#include <cstdio>

#include "CSWFInput.h"
#include "HalvaneExport.h"

// MPEG audio ("MP3") files and buffers for the library's sound authoring: finds the first frame
// behind an ID3 tag and junk bytes, turns frame headers into the values and the SWF sound flag
// byte of DefineSound and SoundStreamHead records, walks frames, and cuts a file into the
// whole-frame portions that consecutive SoundStreamBlock records carry.
class HALVANE_API CSWFSound : public CSWFInput {
public:
    CSWFSound();
    ~CSWFSound() override;

    // Resets the stream state (the stream file excepted) to its values at construction.
    void InitVars();
    // Sets the stream state; the samples per MP3 frame follow from the rate (MPEG-1 layer III
    // rates carry 1152, the lower rates 576).
    void SetMP3Header(int delay, int samplesPerFrame, int sampleRate, int numSamples);

    void SetStreamFilePtr(FILE* file) { streamFile_ = file; }
    uint8_t GetStreamType() const { return streamType_; }
    void SetStreamType(uint8_t type) { streamType_ = type; }
    uint8_t IsFinished() const { return finished_; }
    int GetSamplesPerFrame() const { return samplesPerFrame_; }
    int GetSampleRate() const { return sampleRate_; }
    int GetNumSamples() const { return numSamples_; }
    int GetDelay() const { return delay_; }
    void SetDelay(int delay) { delay_ = delay; }

    // Decodes a frame header word. version: 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5 (a reserved version
    // keeps the caller's value and its tables); padding in bytes (4 for layer I); rateCode the
    // SWF rate bits (12, 8 or 4); bitrate in kbps; flag the SWF sound flag byte. 0 for a
    // reserved layer and for a bitrate or rate index that no table holds, else 1.
    static int ParseMP3Flags(uint32_t header, uint8_t* version, uint8_t* layer, uint8_t* padding,
                             uint8_t* stereo, int* sampleRate, uint8_t* rateCode, int* bitrate,
                             uint8_t swfFlag, uint8_t* flag);
    // Bytes of a frame, header included, by the rules of its layer and version; padding in
    // bytes as ParseMP3Flags gives it.
    static int CalcMP3FrameLength(uint8_t version, uint8_t layer, int bitrate, int sampleRate,
                                  uint8_t padding);

    // Moves to the next frame sync at or after the current position; returns the bytes skipped
    // (0 also at the end of the file, which leaves the file at its end).
    int GotoNextMP3Sync(FILE* file);
    // Takes the frame at the current position: skips it, or copies it whole into destination,
    // which must hold it. Returns its length, 0 at the end of the data (no header, or a frame
    // that the file does not hold whole) and -1 without a frame sync; on 0 and -1 the file stays
    // at the frame's start.
    int GoNextMP3Frame(FILE* file, uint8_t* destination);
    // The same into a destination of capacity bytes: a frame longer than that is not taken,
    // the result is -2 and the file stays at the frame's start.
    int GoNextMP3Frame(FILE* file, uint8_t* destination, uint32_t capacity);

    // The first frame's data offset and SWF flag byte; the file returns to where it was. 1 on
    // success.
    int GetMP3SoundFlags(FILE* file, uint8_t swfFlag, long* dataOffset, uint8_t* flag);
    // The first frame's header and the bytes of all whole frames from it (total); the file is
    // left at the first frame. 1 on success.
    int GetMP3Info(FILE* file, uint8_t* version, uint8_t* layer, uint8_t* padding, uint8_t* stereo,
                   int* sampleRate, uint8_t* rateCode, int* bitrate, long* dataOffset,
                   uint8_t* valid, unsigned long* total, uint8_t swfFlag, uint8_t* flag);
    // The same on length bytes of memory: 1 when a frame sync was found (valid tells whether
    // its header parsed); total is the first frame's length when the buffer holds it.
    int GetMP3Info(const uint8_t* buffer, uint32_t length, uint8_t* version, uint8_t* layer,
                   uint8_t* padding, uint8_t* stereo, int* sampleRate, uint8_t* rateCode,
                   int* bitrate, long* dataOffset, uint8_t* valid, unsigned long* total,
                   uint8_t swfFlag, uint8_t* flag);

    // The file's length without an ID3v2 tag at its start; the file stays where it was, or
    // just behind that tag when it stood inside it.
    unsigned long GetMP3FileLength(FILE* file);
    // size less an ID3v2 tag at the current position (its length in tagLength).
    int GetMP3Size(FILE* file, int size, int* tagLength);

    // Measures MPEG audio in memory through libmad, stepping over ID3 tags: channels and rate
    // of the first frame, average bitrate (kbps), frame count and whole seconds. false when no
    // frame was found.
    static bool ScanMp3HeaderFromBuffer(const uint8_t* buffer, uint32_t length, int* channels,
                                        int* sampleRate, int* bitrate, int* frames, int* seconds);

    // Sets the stream up from the file's first frame for a movie of frameRate frames per
    // second, skipping start seconds of sound; returns the SoundStreamHead flag byte, or 0.
    int GetStreamFlagFromMp3File(FILE* file, float frameRate, float start);
    // FLV streams are not read: 0.
    int GetStreamFlagFromFLV(FILE* file, float frameRate, float start);
    // One SoundStreamBlock's worth of whole frames (into destination when not null); returns
    // the bytes taken. GetNumSamples gives the samples they carry.
    uint32_t FillStreamBlock_mp3(FILE* file, uint8_t* destination);
    uint32_t FillStreamBlock_mp3(uint8_t* destination);
    // The same into a destination of capacity bytes: the block ends before a frame that would
    // pass it, and the samples of that frame stay owed to the next block.
    uint32_t FillStreamBlock_mp3(FILE* file, uint8_t* destination, uint32_t capacity);
    uint32_t FillStreamBlock_mp3(uint8_t* destination, uint32_t capacity);
    // Skips the frames of start seconds of sound, moving the stream's data start behind them.
    void SkipMP3(FILE* file, float start);
    // Reads count bytes of the stream file into destination.
    void WriteMP3(uint8_t* destination, uint32_t count);
    long GetCurStreamFilePos();
    void SetCurStreamFilePos(long position);
    uint32_t GetStreamBlocksMaxLength();

private:
    FILE* streamFile_;       // not owned, never closed
    uint8_t streamType_;     // 1 MP3 file, 2 FLV
    long dataStart_;         // file position of the stream's first frame
    uint8_t finished_;       // the stream's data ran out
    int samplesPerFrame_;    // sound samples per movie frame
    int sampleRate_;         // Hz
    int samplesPerMp3Frame_; // 0 until a stream head parsed
    int numSamples_;         // samples carried by the last stream block
    int delay_;              // sample balance carried from block to block
};
