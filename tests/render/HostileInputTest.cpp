// Input that lies or clashes, given to the renderer as a user would give it: each run has a time and an
// address-space limit, so that a regression fails here instead of hanging the run or filling memory.
#include "FlacCheck.h"
#include "RenderFixture.h"
#include "RunTool.h"

#include <gtest/gtest.h>

// FIFOs, devices such as /dev/zero, and links are things of the POSIX file system: the cases that
// need them are left out on Windows, whose folders hold none.
#if ! JUCE_WINDOWS
#include <sys/stat.h>
#endif

#include <functional>

using namespace rendertest;

namespace
{
constexpr double kRate = 48000.0;

// A WAV file made byte by byte, so that its header can claim what its data does not hold.
struct WavHeader
{
    int channels = 2;
    juce::uint32 rate = 48000;
    int bits = 16;
    int formatTag = 1;          // 1 integer, 3 float
    juce::uint32 dataBytes = 0; // what the data chunk declares
};

void writeWavBytes (const juce::File& file, const WavHeader& h, size_t bodyBytes)
{
    juce::MemoryOutputStream out;
    const int blockAlign = h.channels * h.bits / 8;
    out.write ("RIFF", 4);
    out.writeInt (static_cast<int> (36 + h.dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (static_cast<short> (h.formatTag));
    out.writeShort (static_cast<short> (h.channels));
    out.writeInt (static_cast<int> (h.rate));
    out.writeInt (static_cast<int> (h.rate * static_cast<juce::uint32> (blockAlign)));
    out.writeShort (static_cast<short> (blockAlign));
    out.writeShort (static_cast<short> (h.bits));
    out.write ("data", 4);
    out.writeInt (static_cast<int> (h.dataBytes));
    out.writeRepeatedByte (0x11, bodyBytes);
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

void writeBytes (const juce::File& file, const void* data, size_t size)
{
    ASSERT_TRUE (file.replaceWithData (data, size));
}

// Where the samples of a WAV file start.
size_t dataOffset (const juce::MemoryBlock& wav)
{
    const auto* b = static_cast<const char*> (wav.getData());
    const std::string id = "data";
    const auto at = std::search (b, b + wav.getSize(), id.begin(), id.end());
    EXPECT_NE (at, b + wav.getSize());
    return static_cast<size_t> (at - b) + 8;
}

// A FLAC file of `seconds` of the test signal, and where each of its frames starts. A fixed-block
// stream numbers its frames, and frame k (below 128) opens with FF F8, the sample rate and channel
// bytes that every frame shares, and k: a pattern that the data will not repeat by chance.
struct FlacFile
{
    juce::MemoryBlock bytes;
    std::vector<size_t> frameStarts;
    int blockSize = 0;
    long long length = 0;
};

FlacFile makeFlac (const juce::File& file, double seconds)
{
    FlacFile flac;
    flac.length = static_cast<long long> (seconds * kRate);
    writeAudioFile (file, testSignal (static_cast<int> (flac.length), kRate, 2), kRate, 24, juce::FlacAudioFormat());
    flac.bytes = bytesOf (file);
    const auto* b = static_cast<const juce::uint8*> (flac.bytes.getData());
    flac.blockSize = b[10] << 8 | b[11];   // the largest block, from the stream header
    size_t at = 42;
    for (;;)
    {
        const juce::uint8 k = static_cast<juce::uint8> (flac.frameStarts.size());
        for (; at + 5 <= flac.bytes.getSize(); ++at)
            if (b[at] == 0xff && b[at + 1] == 0xf8 && b[at + 4] == k
                && (flac.frameStarts.empty()
                    || ((b[at + 2] & 0x0f) == (b[flac.frameStarts[0] + 2] & 0x0f) && b[at + 3] == b[flac.frameStarts[0] + 3])))
                break;
        if (at + 5 > flac.bytes.getSize())
            break;
        flac.frameStarts.push_back (at++);
    }
    return flac;
}

render::FlacFrames framesOf (const void* data, size_t size)
{
    juce::MemoryInputStream in (data, size, false);
    const auto frames = render::checkFlacFrames (in);
    EXPECT_TRUE (frames.has_value());
    return frames.value_or (render::FlacFrames {});
}

std::vector<juce::uint8> copyOf (const juce::MemoryBlock& bytes)
{
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    return { b, b + bytes.getSize() };
}
} // namespace

// The frame check finds what the decoder would pass over in silence: frames cut off, damaged or gone.
TEST (FlacFrames, TellTheIntactStartFromTheDamage)
{
    TempFolder tmp;
    const auto flac = makeFlac (tmp["in.flac"], 2.0);
    const long long n = flac.length, b = flac.blockSize;
    ASSERT_GT (b, 0);
    ASSERT_EQ (static_cast<long long> (flac.frameStarts.size()), (n + b - 1) / b);
    const size_t k = flac.frameStarts.size() / 2;
    const size_t frameBytes = flac.frameStarts[k + 1] - flac.frameStarts[k];

    struct Case
    {
        const char* name;
        std::function<void (std::vector<juce::uint8>&)> damage;
        long long intact, good;
    };
    const Case cases[] {
        { "whole", [] (auto&) {}, n, n },
        { "cut inside a frame", [&] (auto& d) { d.resize (flac.frameStarts[k] + frameBytes / 2); },
          static_cast<long long> (k) * b, static_cast<long long> (k) * b },
        { "a byte of a frame's data changed", [&] (auto& d) { d[flac.frameStarts[k] + frameBytes / 2] ^= 0x5a; },
          static_cast<long long> (k) * b, n - b },
        { "a frame gone", [&] (auto& d) {
             d.erase (d.begin() + static_cast<std::ptrdiff_t> (flac.frameStarts[k]),
                      d.begin() + static_cast<std::ptrdiff_t> (flac.frameStarts[k + 1]));
         },
          static_cast<long long> (k) * b, n - b },
        { "an ID3v1 tag after the frames", [] (auto& d) {
             const std::string tag = "TAG" + std::string (125, ' ');
             d.insert (d.end(), tag.begin(), tag.end());
         },
          n, n },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto data = copyOf (flac.bytes);
        c.damage (data);
        const auto frames = framesOf (data.data(), data.size());
        EXPECT_EQ (frames.declared, n);
        EXPECT_EQ (frames.intact, c.intact);
        EXPECT_EQ (frames.good, c.good);
    }

    const std::string text = "not a FLAC file at all";
    juce::MemoryInputStream notFlac (text.data(), text.size(), false);
    EXPECT_FALSE (render::checkFlacFrames (notFlac).has_value());
}

// Audio files whose header promises what the file does not hold, or asks for what cannot be rendered:
// each fails at once with its cause on one line, and leaves nothing behind.
TEST (HostileInput, LyingAudioFilesFailWithTheirCause)
{
    TempFolder tmp;
    writeWav (tmp["good.wav"], testSignal (static_cast<int> (2 * kRate), kRate, 2), kRate, 16);
    const auto good = bytesOf (tmp["good.wav"]);
    const auto flac = makeFlac (tmp["good.flac"], 2.0);
    ASSERT_GE (flac.frameStarts.size(), 4u);
    const size_t k = flac.frameStarts.size() / 2;
    writeAudioFile (tmp["good.aiff"], testSignal (static_cast<int> (kRate), kRate, 1), kRate, 16, juce::AiffAudioFormat());
    const auto aiff = bytesOf (tmp["good.aiff"]);
#if ! JUCE_WINDOWS
    ASSERT_EQ (mkfifo (tmp.path ("fifo.wav").c_str(), 0600), 0);
#endif

    struct Case
    {
        const char* file;
        std::function<void (const juce::File&)> make;
        std::string message;
    };
    const Case cases[] {
        { "claims-2GB.wav", [] (const juce::File& f) { writeWavBytes (f, { 2, 48000, 16, 1, 2000000000u }, 4000); },
          "the file ends early: it holds 0.02 s of the 10416.67 s that its header declares" },
        { "header-only.wav", [] (const juce::File& f) { writeWavBytes (f, { 2, 48000, 16, 1, 192000 }, 0); },
          "the file ends early: it holds 0.00 s of the 1.00 s" },
        { "cut.wav", [&good] (const juce::File& f) { writeBytes (f, good.getData(), dataOffset (good) + 192000); },
          "the file ends early: it holds 1.00 s of the 2.00 s" },
        { "cut.aiff", [&aiff] (const juce::File& f) { writeBytes (f, aiff.getData(), aiff.getSize() - 48000); },
          "the file ends early: it holds 0.50 s of the 1.00 s" },
        { "cut.flac", [&] (const juce::File& f) { writeBytes (f, flac.bytes.getData(), flac.frameStarts[k] + 100); },
          "the file ends early" },
        { "damaged.flac",
          [&] (const juce::File& f) {
              auto d = copyOf (flac.bytes);
              std::fill_n (d.begin() + static_cast<std::ptrdiff_t> (flac.frameStarts[k] + 50), 200, juce::uint8 { 0x55 });
              writeBytes (f, d.data(), d.size());
          },
          "damaged: " },
        { "empty.wav", [] (const juce::File& f) { writeWavBytes (f, { 2, 48000, 16, 1, 0 }, 0); }, "holds no audio" },
        { "rate-1Hz.wav", [] (const juce::File& f) { writeWavBytes (f, { 1, 1, 16, 1, 200 }, 200); },
          "its sample rate of 1 Hz is outside 8000 to 384000 Hz" },
        { "rate-1GHz.wav", [] (const juce::File& f) { writeWavBytes (f, { 1, 1000000000u, 16, 1, 200 }, 200); },
          "its sample rate of 1e+09 Hz is outside 8000 to 384000 Hz" },
        { "float64.wav", [] (const juce::File& f) { writeWavBytes (f, { 2, 48000, 64, 3, 1600 }, 1600); },
          "64-bit float is not supported" },
        { "no-channels.wav", [] (const juce::File& f) { writeWavBytes (f, { 0, 48000, 16, 1, 400 }, 400); },
          "damaged header: it gives 0 channels" },
        { "65535-channels.wav", [] (const juce::File& f) { writeWavBytes (f, { 65535, 48000, 16, 1, 131070 }, 131070); },
          "damaged header: it gives 65535 channels" },
        { "12-bit.wav", [] (const juce::File& f) { writeWavBytes (f, { 1, 48000, 12, 1, 300 }, 300); },
          "12-bit samples are not supported" },
#if ! JUCE_WINDOWS
        { "fifo.wav", [] (const juce::File&) {}, "fifo.wav: is not a regular file" },
        { "/dev/zero", [] (const juce::File&) {}, "/dev/zero: is not a regular file" },
#endif
    };
    for (const auto& c : cases)
        c.make (tmp[c.file]);
    const auto before = namesIn (tmp.dir);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto result = runTool ({ tmp.path (c.file), tmp.path ("out.wav") }, ErrStream::file, hostileLimits());
        EXPECT_FALSE (result.timedOut);
        EXPECT_EQ (result.exitCode, 1);
        EXPECT_TRUE (contains (result.err, c.message)) << result.err;
        EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ (namesIn (tmp.dir), before);
    }
}

// Asked for, a file cut short or damaged renders up to its first missing sample, and the warning says
// how much was left out.
TEST (HostileInput, AllowDamagedRendersTheIntactStart)
{
    TempFolder tmp;
    const auto signal = testSignal (static_cast<int> (2 * kRate), kRate, 2);
    writeWav (tmp["good.wav"], signal, kRate, 24);
    const auto good = bytesOf (tmp["good.wav"]);
    writeBytes (tmp["cut.wav"], good.getData(), dataOffset (good) + static_cast<size_t> (kRate) * 6 + 5);   // 1 s and a part-frame
    const auto flac = makeFlac (tmp["good.flac"], 2.0);
    const size_t k = flac.frameStarts.size() / 2;
    auto damaged = copyOf (flac.bytes);
    damaged[flac.frameStarts[k] + 30] ^= 0xff;
    writeBytes (tmp["damaged.flac"], damaged.data(), damaged.size());

    struct Case
    {
        const char* file;
        long long intact;
        std::string warning;
    };
    const Case cases[] {
        { "cut.wav", static_cast<long long> (kRate), "the file ends early: it holds 1.00 s of the 2.00 s" },
        { "damaged.flac", static_cast<long long> (k) * flac.blockSize, "are in frames that are missing or fail their checksum" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto result = runTool ({ tmp.path (c.file), tmp.path ("out.wav"), "--allow-damaged", "--bypass", "--tail", "0",
                                       "--quiet" },
                                     ErrStream::file, hostileLimits());
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_TRUE (contains (result.err, "tarn480-render: warning: ")) << result.err;
        EXPECT_TRUE (contains (result.err, c.warning)) << result.err;
        EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;

        // Power off gives the input back (within the 24-bit step of the copy): the intact start, and not a
        // sample of invented silence.
        const auto written = readAudioFile (tmp["out.wav"]);
        ASSERT_EQ (written.channels.size(), 2u);
        ASSERT_EQ (static_cast<long long> (written.channels[0].size()), c.intact);
        const auto original = readAudioFile (tmp[juce::File (c.file).getFileExtension() == ".flac" ? "good.flac" : "good.wav"]);
        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < static_cast<size_t> (c.intact); ++i)
                ASSERT_NEAR (written.channels[ch][i], original.channels[ch][i], 1.0f / 8388608.0f)
                    << "channel " << ch << " sample " << i;
    }
}

// OUT and the plot are written only when both are complete, and never over IN or over each other:
// through the same path, a link or a second hard link.
TEST (HostileInput, OutputsNeverDestroyInputs)
{
    TempFolder tmp;
    writeWav (tmp["in.wav"], testSignal (4800, kRate, 2), kRate);
    const auto original = bytesOf (tmp["in.wav"]);
    ASSERT_TRUE (tmp["sub"].createDirectory());
#if ! JUCE_WINDOWS
    ASSERT_TRUE (tmp["in.wav"].createSymbolicLink (tmp["link.wav"], false));
    ASSERT_EQ (::link (tmp.path ("in.wav").c_str(), tmp.path ("hard.wav").c_str()), 0);
#endif
    tmp["out.wav"].replaceWithText ("keep");

    const auto in = tmp.path ("in.wav"), out = tmp.path ("out.wav");
    const std::pair<std::vector<std::string>, std::string> cases[] {
        { { in, in }, "IN and OUT are the same file" },
        { { in, tmp.path ("sub") + "/../in.wav" }, "IN and OUT are the same file" },
        { { in, out, "--ir", out }, "OUT and --ir are the same file" },
        { { in, out, "--ir", in }, "IN and --ir are the same file" },
#if ! JUCE_WINDOWS
        { { in, tmp.path ("link.wav") }, "IN and OUT are the same file" },
        { { in, tmp.path ("hard.wav") }, "IN and OUT are the same file" },
        { { in, out, "--ir", tmp.path ("link.wav") }, "IN and --ir are the same file" },
        // A plot that cannot be written stops the run before OUT is touched.
        { { in, out, "--ir", "/proc/tarn480-ir.png" }, "cannot write /proc/tarn480-ir.png" },
#endif
    };
    const auto before = namesIn (tmp.dir);
    for (const auto& [args, message] : cases)
    {
        SCOPED_TRACE (message);
        auto withTail = args;
        withTail.insert (withTail.end(), { "--tail", "0" });
        const auto result = runTool (withTail, ErrStream::file, hostileLimits());
        EXPECT_EQ (result.exitCode, 1);
        EXPECT_TRUE (contains (result.err, message)) << result.err;
        EXPECT_EQ (bytesOf (tmp["in.wav"]), original);
        EXPECT_EQ (tmp["out.wav"].loadFileAsString(), "keep");
#if ! JUCE_WINDOWS
        EXPECT_TRUE (tmp["link.wav"].isSymbolicLink());
#endif
        EXPECT_EQ (namesIn (tmp.dir), before);
    }
}

// A preset file or a saved state that is no regular file is named as what it is, at once: a FIFO would
// block a reader and /dev/zero would fill memory.
TEST (HostileInput, UnusableSettingsFilesAreNamed)
{
    TempFolder tmp;
    writeWav (tmp["in.wav"], testSignal (4800, kRate, 2), kRate);
#if ! JUCE_WINDOWS
    ASSERT_EQ (mkfifo (tmp.path ("fifo").c_str(), 0600), 0);
#endif
    ASSERT_TRUE (tmp["folder"].createDirectory());

    const std::pair<std::vector<std::string>, std::string> cases[] {
        { { "--preset-file", tmp.path ("folder") }, "folder: is not a regular file" },
        { { "--state", tmp.path ("folder") }, "folder: is not a regular file" },
#if ! JUCE_WINDOWS
        { { "--preset-file", tmp.path ("fifo") }, "fifo: is not a regular file" },
        { { "--preset-file", "/dev/zero" }, "/dev/zero: is not a regular file" },
        { { "--state", tmp.path ("fifo") }, "fifo: is not a regular file" },
        { { "--state", "/dev/zero" }, "/dev/zero: is not a regular file" },
#endif
    };
    for (const auto& [extra, message] : cases)
    {
        SCOPED_TRACE (message);
        std::vector<std::string> args { tmp.path ("in.wav"), tmp.path ("out.wav") };
        args.insert (args.end(), extra.begin(), extra.end());
        const auto result = runTool (args, ErrStream::file, hostileLimits());
        EXPECT_FALSE (result.timedOut);
        EXPECT_EQ (result.exitCode, 1);
        EXPECT_TRUE (contains (result.err, message)) << result.err;
        EXPECT_FALSE (tmp["out.wav"].exists());
    }
}
