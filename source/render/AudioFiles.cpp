/*
 * Opens audio files as checked sources and writes finished ones through a temporary file. On the
 * way in, a path must name a regular file, the framework's reader must accept its content, and the
 * frames that the header declares are compared with those the file holds before a FileSource is
 * handed out. On the way out, a StagedFile owns the temporary and AudioFileWriter encodes into it;
 * finish must come before commit, which moves the result over the target. Signal handling shares a
 * small static table of temporary paths with StagedFile. Problems are thrown as Failure with a
 * message for the user.
 */
#include "AudioFiles.h"

#include "Failure.h"
#include "FlacCheck.h"
#include "platform/NativeFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <csignal>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>

namespace render
{
namespace
{
constexpr int kIntegerBits = 24;
constexpr int kFloatBits = 32;
// Frames per pass in FileSource::read, and so the length of its scratch buffer.
constexpr int kReadBlock = 8192;

std::string path (const juce::File& f)
{
    return f.getFullPathName().toStdString();
}

// Two decimals: 36000 frames at 48000 Hz give "0.75 s".
std::string secondsText (long long frames, double rate)
{
    return juce::String (static_cast<double> (frames) / rate, 2).toStdString() + " s";
}

std::unique_ptr<juce::AudioFormat> makeFormat (FileFormat format)
{
    switch (format)
    {
        case FileFormat::aiff: return std::make_unique<juce::AiffAudioFormat>();
        case FileFormat::flac: return std::make_unique<juce::FlacAudioFormat>();
        case FileFormat::wav: break;
    }
    return std::make_unique<juce::WavAudioFormat>();
}

// Walks the chunks that follow a RIFF or FORM header to the one named; its size, or nothing.
std::optional<juce::uint32> findChunk (juce::InputStream& in, const char* name, bool bigEndian)
{
    while (! in.isExhausted())
    {
        char id[4];
        if (in.read (id, 4) != 4)
            break;
        const auto size = static_cast<juce::uint32> (bigEndian ? in.readIntBigEndian() : in.readInt());
        if (std::memcmp (id, name, 4) == 0)
            return size;
        // Chunks are padded to an even length that their size field leaves out: a chunk of 5 bytes
        // is followed by one pad byte, so 6 are skipped.
        if (! in.setPosition (in.getPosition() + size + (size & 1)))
            break;
    }
    return {};
}

// Why the framework's readers turned a file down, from its own header: the cause that a user can act on.
std::string refusalOf (const juce::File& file)
{
    juce::FileInputStream in (file);
    char magic[12] {};
    // The array starts zeroed, so a file of 4 to 11 bytes is compared against zeros, not against
    // stale memory.
    if (! in.openedOk() || in.read (magic, 12) < 4)
        return "not a WAV, AIFF or FLAC file";
    const auto is = [&magic] (int at, const char* text) { return std::memcmp (magic + at, text, 4) == 0; };

    if ((is (0, "RIFF") || is (0, "RF64")) && is (8, "WAVE"))
    {
        // The 12 bytes read above end just where the first chunk begins, which is where findChunk
        // has to start.
        const auto size = findChunk (in, "fmt ", false);
        if (! size)
            return "damaged header: no format chunk";
        auto tag = static_cast<juce::uint16> (in.readShort());
        const auto channels = static_cast<juce::uint16> (in.readShort());
        const auto rate = static_cast<juce::uint32> (in.readInt());
        // Passes over the byte rate (4 bytes) and the block size (2).
        in.skipNextBytes (6);
        const auto bits = static_cast<juce::uint16> (in.readShort());
        // 0xfffe marks the extensible layout, whose real format code is in the sub-format field.
        // That field starts 24 bytes into the chunk: 16 read so far and the 8 skipped next. It is
        // 16 bytes long, hence the minimum of 40.
        if (tag == 0xfffe && *size >= 40)
        {
            in.skipNextBytes (8);
            tag = static_cast<juce::uint16> (in.readShort());   // the sub-format's leading code
        }
        if (channels == 0)
            return "damaged header: it gives 0 channels";
        if (rate == 0)
            return "damaged header: it gives a sample rate of 0";
        // Code 1 is integer PCM and 3 is float. With the channels, rate and code accepted, the
        // sample width is the cause left to report.
        if (tag != 1 && tag != 3)
            return "compressed WAV (format " + juce::String::toHexString (static_cast<int> (tag)).toStdString()
                   + ") is not supported";
        if (tag == 3)
            return std::to_string (bits) + "-bit float is not supported";
        return std::to_string (bits) + "-bit samples are not supported";
    }
    if (is (0, "FORM") && (is (8, "AIFF") || is (8, "AIFC")))
    {
        const auto size = findChunk (in, "COMM", true);
        if (! size)
            return "damaged header: no COMM chunk";
        if (in.readShortBigEndian() == 0)
            return "damaged header: it gives 0 channels";
        // Frame count (4 bytes), sample width (2) and the 80-bit rate (10). With the channel count
        // read above that makes the 18 bytes of a plain AIFF chunk; a longer one goes on with the
        // four-letter compression type.
        in.skipNextBytes (16);
        char compression[4] {};
        if (*size > 18 && in.read (compression, 4) == 4)
            return "compressed AIFF (\"" + std::string (compression, 4) + "\") is not supported";
        return "damaged header: its sample rate cannot be read";
    }
    if (is (0, "fLaC") || std::memcmp (magic, "ID3", 3) == 0)
        return "damaged FLAC stream header";
    return "not a WAV, AIFF or FLAC file";
}

// Counts the bytes that a reader asked for and did not get: the framework's WAV and AIFF readers fill
// them with silence without a word.
class WatchedInput final : public juce::InputStream
{
public:
    explicit WatchedInput (std::unique_ptr<juce::InputStream> s) : stream (std::move (s)) {}

    juce::int64 getTotalLength() override { return stream->getTotalLength(); }
    bool isExhausted() override { return stream->isExhausted(); }
    juce::int64 getPosition() override { return stream->getPosition(); }
    bool setPosition (juce::int64 position) override { return stream->setPosition (position); }

    int read (void* dest, int bytes) override
    {
        const int got = stream->read (dest, bytes);
        // A negative result counts as no bytes at all: 400 asked and 100 got adds 300, 400 asked
        // and -1 got adds 400.
        if (got < bytes)
            missing += bytes - std::max (got, 0);
        return got;
    }

    // Returns the shortfall since the last call and sets it back to zero, so that each caller
    // judges just its own reads.
    long long takeMissing() { return std::exchange (missing, 0); }

private:
    std::unique_ptr<juce::InputStream> stream;
    long long missing = 0;
};

class FileSource final : public AudioSource
{
public:
    // The scratch buffer is sized from the member reader, since r has been moved from by then.
    // This relies on reader being declared before scratch, as members are initialised in order of
    // declaration.
    FileSource (std::unique_ptr<juce::AudioFormatReader> r, WatchedInput* w, const juce::File& f, long long frames)
        : reader (std::move (r)), watch (w), file (f), total (frames),
          scratch (static_cast<int> (reader->numChannels), kReadBlock)
    {
    }

    int numChannels() const override { return static_cast<int> (reader->numChannels); }
    double rate() const override { return reader->sampleRate; }
    bool floatingPoint() const override { return reader->usesFloatingPointData; }
    long long length() const override { return total; }

    // Continues from where the last call stopped, in passes of at most kReadBlock frames: a count
    // of 20000 is read as 8192, 8192 and 3616. The count is not held against total, so the caller
    // must stay within length().
    void read (float* const* channels, int count) override
    {
        for (int done = 0; done < count;)
        {
            const int n = std::min (count - done, kReadBlock);
            // The last two arguments ask for the left and right channels; a mono file has no right
            // one.
            if (! reader->read (&scratch, 0, n, position, true, numChannels() > 1))
                throw Failure (path (file) + ": the audio data cannot be read");
            // The file checked out when it was opened; one that shrinks while it is read does not.
            if (watch != nullptr && watch->takeMissing() > 0)
                throw Failure (path (file) + ": the file ended early while it was being read");
            for (int ch = 0; ch < numChannels(); ++ch)
                std::copy_n (scratch.getReadPointer (ch), n, channels[ch] + done);
            position += n;
            done += n;
        }
    }

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    WatchedInput* watch;   // owned by the reader; null for FLAC, whose decoder reads ahead
    juce::File file;
    long long total;
    long long position = 0;
    juce::AudioBuffer<float> scratch;
};

// The frames at the start of an uncompressed file that its bytes really hold: the header may declare
// more than the file has. Found by reading single frames, since the data is one run of equal frames.
long long framesPresent (juce::AudioFormatReader& reader, WatchedInput& watch)
{
    juce::AudioBuffer<float> one (static_cast<int> (reader.numChannels), 1);
    // Reads one frame and tells whether all its bytes came. The shortfall must be zero on entry,
    // which openAudio sees to after the reader has parsed the header.
    const auto present = [&] (long long frame) {
        reader.read (&one, 0, 1, frame, true, reader.numChannels > 1);
        return watch.takeMissing() == 0;
    };
    long long lo = 0, hi = reader.lengthInSamples;
    // An undamaged file costs a single probe of its last frame.
    if (hi == 0 || present (hi - 1))
        return hi;
    // From here the first lo frames are there, and frame hi - 1 is not.
    while (hi - lo > 1)
    {
        // With 8 frames declared and 5 held, mid goes 4 (there, lo = 4), 6 (not there, hi = 6), 5
        // (there, lo = 5), and the loop ends with 5.
        const long long mid = lo + (hi - lo) / 2;
        (present (mid - 1) ? lo : hi) = mid;
    }
    return lo;
}

// The temporary files that an interrupted run must not leave behind; removed by the signal handler, so
// their names are kept where it can reach them without allocating.
constexpr int kStaged = 4;
native_files::PathChar stagedPaths[kStaged][4096];
// A volatile sig_atomic_t is the kind of object that a signal handler may read while the program
// writes it.
volatile std::sig_atomic_t stagedUsed[kStaged] {};

void stopAtSignal (int signal)
{
    for (int i = 0; i < kStaged; ++i)
        if (stagedUsed[i] != 0)
            native_files::removeNow (stagedPaths[i]);
    // With the default action back in place, raising the signal again ends the program by that
    // signal, so whoever started it sees the true cause.
    std::signal (signal, SIG_DFL);
    std::raise (signal);
}

// Enters a temporary file in the table and returns its slot, or -1 when the four slots are taken
// or the path is too long. The caller can carry on with -1; the handler then just does not know
// the file.
int stage (const juce::File& temporary)
{
    // The static's initialiser runs once, so the handlers are installed with the first staged file
    // and a run that writes none keeps the default signal behaviour.
    static const bool installed = [] {
        for (int s : native_files::stopSignals())
            std::signal (s, stopAtSignal);
        return true;
    }();
    juce::ignoreUnused (installed);
    const auto name = native_files::systemPath (temporary);
    for (int i = 0; i < kStaged; ++i)
        if (stagedUsed[i] == 0 && name.size() < std::size (stagedPaths[i]))
        {
            // The strict comparison above leaves room for the terminator, which the + 1 copies
            // too.
            std::memcpy (stagedPaths[i], name.c_str(), (name.size() + 1) * sizeof (name[0]));
            // Raised after the copy, because the handler takes a set flag to mean a complete path.
            stagedUsed[i] = 1;
            return i;
        }
    return -1;
}

// Hands writes on to a stream that the caller keeps, so that its status can still be asked after the
// format writer, which deletes the stream it is given, has closed the file.
class Forward final : public juce::OutputStream
{
public:
    explicit Forward (juce::OutputStream& s) : to (s) {}
    void flush() override { to.flush(); }
    bool setPosition (juce::int64 position) override { return to.setPosition (position); }
    juce::int64 getPosition() override { return to.getPosition(); }
    bool write (const void* data, size_t bytes) override { return to.write (data, bytes); }

private:
    // Not owned: the stream must outlive this object, and so the format writer that holds it.
    juce::OutputStream& to;
};
} // namespace

// Letter case is ignored, so .WAV works; a name without an extension is refused like an unknown
// one.
FileFormat formatFor (const juce::File& file)
{
    const auto ext = file.getFileExtension().toLowerCase();
    if (ext == ".wav" || ext == ".wave")
        return FileFormat::wav;
    if (ext == ".aif" || ext == ".aiff")
        return FileFormat::aiff;
    if (ext == ".flac")
        return FileFormat::flac;
    throw Failure (path (file) + ": unsupported output format \"" + ext.toStdString()
                   + "\" (use .wav, .flac, .aif or .aiff)");
}

// With acceptDamage, a damaged or shortened file opens as its intact beginning and carries a
// warning; without it, the same finding is thrown.
InputFile openAudio (const juce::File& file, bool acceptDamage)
{
    // Asked before opening: opening a FIFO waits for a writer, and a device has no length to check the
    // header against.
    switch (native_files::kindOf (file))
    {
        case native_files::Kind::missing: throw Failure (path (file) + ": no such file");
        case native_files::Kind::folder: throw Failure (path (file) + ": is a folder, not an audio file");
        case native_files::Kind::other: throw Failure (path (file) + ": is not a regular file");
        case native_files::Kind::regular: break;
    }
    auto stream = file.createInputStream();
    if (stream == nullptr)
        throw Failure (path (file) + ": cannot be read");

    // The content decides, not the extension: a WAV named .aif still reads.
    auto* watch = new WatchedInput (std::move (stream));
    // The raw pointer stays usable after the move because the reader keeps the stream it is given.
    // If no reader is made, watch is not touched again.
    std::unique_ptr<juce::InputStream> watched (watch);
    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (watched)));
    if (reader == nullptr)
        throw Failure (path (file) + ": " + refusalOf (file));
    // Parsing the header may have asked for more than was there; that must not count against the
    // audio data.
    watch->takeMissing();

    const auto channels = static_cast<int> (reader->numChannels);
    const bool flac = reader->getFormatName() == juce::FlacAudioFormat().getFormatName();
    const auto bits = static_cast<int> (reader->bitsPerSample);
    if (! flac && reader->usesFloatingPointData && bits != 32)
        throw Failure (path (file) + ": " + std::to_string (bits) + "-bit float is not supported");
    if (! flac && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        throw Failure (path (file) + ": " + std::to_string (bits) + "-bit samples are not supported");
    // A 16-bit count at or above 32768 comes out of the framework's WAV reader wrapped round.
    if (reader->numChannels >= 32768)
        throw Failure (path (file) + ": damaged header: it gives " + std::to_string (reader->numChannels & 0xffff) + " channels");
    if (channels < 1 || channels > 2)
        throw Failure (path (file) + ": has " + std::to_string (channels)
                       + " channels; only mono and stereo are supported");
    const double rate = reader->sampleRate;
    // Written as a negated range so that a rate that is not a number, for which both comparisons
    // are false, is refused too.
    if (! (rate >= kMinRate && rate <= kMaxRate))
        throw Failure (path (file) + ": its sample rate of " + juce::String (rate).toStdString() + " Hz is outside "
                       + juce::String (kMinRate).toStdString() + " to " + juce::String (kMaxRate).toStdString() + " Hz");

    // What the header declares against what the file holds.
    const long long declared = reader->lengthInSamples;
    // intact is the length of the undamaged beginning, good the count of all undamaged frames,
    // including those after a gap. With 480000 declared at 48000 Hz, intact 96000 and good 475904,
    // the message reports 0.09 s of 10.00 s lost, the first at 2.00 s.
    long long intact = declared, good = declared;
    if (flac)
    {
        // A second stream on the same file, as the first belongs to the reader.
        juce::FileInputStream raw (file);
        const auto frames = checkFlacFrames (raw);
        if (! frames)
            throw Failure (path (file) + ": damaged FLAC stream header");
        intact = std::min (frames->intact, declared);
        good = std::min (frames->good, declared);
    }
    else
        intact = good = framesPresent (*reader, *watch);

    // An empty file would pass the comparison below, since 0 is not less than 0.
    if (declared == 0)
        throw Failure (path (file) + ": holds no audio");
    InputFile input;
    if (intact < declared)
    {
        // Only FLAC can have good frames after a bad one here; for the other formats both counts
        // are equal, which selects the second message.
        const auto problem = good > intact
                                 ? "damaged: " + secondsText (declared - good, rate) + " of its " + secondsText (declared, rate)
                                       + " are in frames that are missing or fail their checksum, the first at "
                                       + secondsText (intact, rate)
                                 : "the file ends early: it holds " + secondsText (intact, rate) + " of the "
                                       + secondsText (declared, rate) + " that its header declares";
        // With no intact frame there is nothing to render, so even acceptDamage does not help.
        if (! acceptDamage || intact == 0)
            throw Failure (path (file) + ": " + problem);
        input.warning = path (file) + ": " + problem + "; rendering the first " + secondsText (intact, rate);
    }
    input.source = std::make_unique<FileSource> (std::move (reader), flac ? nullptr : watch, file, intact);
    return input;
}

// An existing file at the target passes, since commit replaces it.
void checkWritable (const juce::File& file)
{
    if (file.isDirectory())
        throw Failure ("cannot write " + path (file) + ": it is a folder");
    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory())
        throw Failure ("cannot write " + path (file) + ": folder " + path (folder) + " does not exist");
    if (! folder.hasWriteAccess())
        throw Failure ("cannot write " + path (file) + ": folder " + path (folder) + " is not writable");
}

StagedFile::StagedFile (const juce::File& target) : finalFile (target)
{
    checkWritable (target);
    // Only the name is kept: the TemporaryFile object is gone at the end of this statement, before
    // the file is made.
    temporary = juce::TemporaryFile (target).getFile();
    // Registered before the file is created, so a signal in between finds the path already in the
    // table.
    slot = stage (temporary);
    open();   // made now, so that a place that takes no file fails before the work
}

StagedFile::~StagedFile()
{
    if (slot >= 0)
        stagedUsed[slot] = 0;
    // Discards the output if it was not committed; after a commit the file has moved away and
    // nothing is left to delete.
    temporary.deleteFile();
}

std::unique_ptr<juce::FileOutputStream> StagedFile::open()
{
    // FileOutputStream goes to the end of an existing file, so each opening rewinds and truncates
    // to drop what an earlier one wrote.
    auto out = std::make_unique<juce::FileOutputStream> (temporary);
    if (out->failedToOpen() || ! out->setPosition (0) || out->truncate().failed())
        throw Failure ("cannot write " + path (finalFile) + ": " + out->getStatus().getErrorMessage().toStdString());
    return out;
}

void StagedFile::write (const juce::MemoryBlock& bytes)
{
    auto out = open();
    out->write (bytes.getData(), bytes.getSize());
    // The stream buffers, so a full disk may show only at the flush; the status is asked after it.
    out->flush();
    if (out->getStatus().failed())
        throw Failure ("cannot write " + path (finalFile) + ": " + out->getStatus().getErrorMessage().toStdString());
}

void StagedFile::commit()
{
    if (! temporary.replaceFileIn (finalFile))
        throw Failure ("cannot write " + path (finalFile) + ": the finished file could not be moved into place");
}

AudioFileWriter::AudioFileWriter (StagedFile& f, int channels, double rate, bool floatWav) : file (f)
{
    const auto format = formatFor (file.target());
    // Float samples are kept only in WAV; the other formats get 24-bit integers whatever floatWav
    // says.
    const int bits = format == FileFormat::wav && floatWav ? kFloatBits : kIntegerBits;
    stream = file.open();
    auto forward = std::make_unique<Forward> (*stream);
    // The format writer takes over the Forward only when it is created. On failure the unique_ptr
    // still owns it and deletes it during the throw.
    writer.reset (makeFormat (format)->createWriterFor (forward.get(), rate, static_cast<unsigned> (channels), bits, {}, 0));
    if (writer == nullptr)
        throw Failure ("cannot write " + path (file.target()) + ": the format does not take " + std::to_string (channels)
                       + " channels at " + juce::String (rate).toStdString() + " Hz");
    forward.release();   // the writer owns it now
}

AudioFileWriter::~AudioFileWriter() = default;

void AudioFileWriter::write (const float* const* channels, int numChannels, int count)
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (channels[ch], count);
        // The start is negated to measure the negative peak: a block from -0.9 to 0.4 counts as
        // 0.9. The maximum runs on over all blocks written.
        highest = std::max ({ highest, range.getEnd(), -range.getStart() });
    }
    check (writer->writeFromFloatArrays (channels, numChannels, count), "encoding failed");
}

void AudioFileWriter::finish()
{
    // The order matters: deleting the writer still writes through the stream, the flush pushes
    // that out, and the status must be read before the stream is closed.
    writer.reset();   // completes the header
    stream->flush();
    check (true, "");
    stream.reset();
}

void AudioFileWriter::check (bool ok, const char* what)
{
    // The stream's status comes first, so that a full disk is reported with the system's own
    // message and not as a mere encoding failure.
    if (stream->getStatus().failed())
        throw Failure ("cannot write " + path (file.target()) + ": " + stream->getStatus().getErrorMessage().toStdString());
    if (! ok)
        throw Failure ("cannot write " + path (file.target()) + ": " + what);
}
} // namespace render
