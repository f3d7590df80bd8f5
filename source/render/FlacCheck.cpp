#include "FlacCheck.h"

#include <array>
#include <cstdint>
#include <vector>

namespace render
{
namespace
{
constexpr size_t kChunk = 1 << 20;
constexpr size_t kLongestHeader = 16;          // sync to CRC-8, with the longest number and both extras
constexpr long long kLongestFrame = 1 << 22;   // bytes: 65535 samples of 8 channels of 32 bits fit well
constexpr int kStreamInfo = 0;
constexpr int kStreamInfoLength = 34;
constexpr int kId3v1Length = 128;

struct Crc
{
    std::array<uint8_t, 256> crc8 {};
    std::array<uint16_t, 256> crc16 {};

    Crc()
    {
        for (unsigned i = 0; i < 256; ++i)
        {
            unsigned c8 = i, c16 = i << 8;
            for (int bit = 0; bit < 8; ++bit)
            {
                c8 = (c8 & 0x80) != 0 ? (c8 << 1) ^ 0x07 : c8 << 1;
                c16 = (c16 & 0x8000) != 0 ? (c16 << 1) ^ 0x8005 : c16 << 1;
            }
            crc8[i] = static_cast<uint8_t> (c8);
            crc16[i] = static_cast<uint16_t> (c16);
        }
    }

    uint16_t next16 (uint16_t crc, uint8_t byte) const
    {
        return static_cast<uint16_t> ((crc << 8) ^ crc16[((crc >> 8) ^ byte) & 0xff]);
    }
};

const Crc& crc()
{
    static const Crc tables;
    return tables;
}

struct StreamInfo
{
    int maxBlock = 0;
    int channels = 0;
    int bits = 0;
    long long total = 0;
};

struct Frame
{
    long long start = 0;   // byte offset of its header
    long long first = 0;   // number of its first sample
    int samples = 0;
    uint16_t crc = 0;      // of its bytes so far: zero where the frame, with its closing checksum, ends
};

// A frame header at p, checked as far as it can be without the frame: the sync code, the fields that
// must agree with the stream header, and the header's own checksum.
std::optional<Frame> frameAt (const uint8_t* p, size_t available, const StreamInfo& info)
{
    if (available < 6 || p[0] != 0xff || (p[1] & 0xfe) != 0xf8)
        return {};
    const bool variable = (p[1] & 1) != 0;
    const int blockCode = p[2] >> 4, rateCode = p[2] & 0x0f;
    const int channelCode = p[3] >> 4, sizeCode = (p[3] >> 1) & 7;
    if (blockCode == 0 || rateCode == 15 || channelCode > 10 || sizeCode == 3 || (p[3] & 1) != 0)
        return {};
    if ((channelCode < 8 ? channelCode + 1 : 2) != info.channels)
        return {};
    constexpr std::array<int, 8> sizes { 0, 8, 12, 0, 16, 20, 24, 32 };
    if (sizeCode != 0 && sizes[static_cast<size_t> (sizeCode)] != info.bits)
        return {};

    // The frame or sample number, coded as UTF-8 extended to 36 bits.
    size_t at = 4;
    const uint8_t lead = p[at++];
    int more = 0;
    uint64_t number = lead;
    if ((lead & 0x80) != 0)
    {
        while (more < 7 && (lead & (0x40 >> more)) != 0)
            ++more;
        if (more == 0 || more == 7 || (more == 6 && ! variable))
            return {};
        number = lead & (0x3fu >> more);
    }
    if (available < at + static_cast<size_t> (more) + 4)
        return {};
    for (int i = 0; i < more; ++i)
    {
        if ((p[at] & 0xc0) != 0x80)
            return {};
        number = (number << 6) | (p[at++] & 0x3f);
    }

    int samples = 0;
    if (blockCode == 1)
        samples = 192;
    else if (blockCode <= 5)
        samples = 576 << (blockCode - 2);
    else if (blockCode == 6)
        samples = p[at++] + 1;
    else if (blockCode == 7)
    {
        samples = ((p[at] << 8) | p[at + 1]) + 1;
        at += 2;
    }
    else
        samples = 256 << (blockCode - 8);
    if (rateCode == 12)
        at += 1;
    else if (rateCode == 13 || rateCode == 14)
        at += 2;
    if (available < at + 1 || (info.maxBlock > 0 && samples > info.maxBlock))
        return {};

    uint8_t sum = 0;
    for (size_t i = 0; i < at; ++i)
        sum = crc().crc8[sum ^ p[i]];
    if (sum != p[at])
        return {};

    Frame frame;
    frame.samples = samples;
    frame.first = variable ? static_cast<long long> (number) : static_cast<long long> (number) * info.maxBlock;
    return frame;
}

// Skips an ID3v2 tag, which some taggers put before the stream; true when the stream marker follows.
bool findMarker (juce::InputStream& in)
{
    uint8_t head[10] {};
    if (in.read (head, 4) != 4)
        return false;
    if (head[0] == 'I' && head[1] == 'D' && head[2] == '3')
    {
        if (in.read (head + 4, 6) != 6)
            return false;
        const long long size = (head[6] & 0x7f) << 21 | (head[7] & 0x7f) << 14 | (head[8] & 0x7f) << 7 | (head[9] & 0x7f);
        const bool footer = (head[5] & 0x10) != 0;
        if (! in.setPosition (in.getPosition() + size + (footer ? 10 : 0)) || in.read (head, 4) != 4)
            return false;
    }
    return head[0] == 'f' && head[1] == 'L' && head[2] == 'a' && head[3] == 'C';
}

std::optional<StreamInfo> readMetadata (juce::InputStream& in)
{
    std::optional<StreamInfo> info;
    for (;;)
    {
        uint8_t header[4];
        if (in.read (header, 4) != 4)
            return {};
        const bool last = (header[0] & 0x80) != 0;
        const int type = header[0] & 0x7f;
        const long long length = header[1] << 16 | header[2] << 8 | header[3];
        if (type == kStreamInfo)
        {
            uint8_t b[kStreamInfoLength];
            if (length < kStreamInfoLength || in.read (b, kStreamInfoLength) != kStreamInfoLength)
                return {};
            StreamInfo s;
            s.maxBlock = b[2] << 8 | b[3];
            s.channels = ((b[12] >> 1) & 7) + 1;
            s.bits = ((b[12] & 1) << 4 | b[13] >> 4) + 1;
            s.total = static_cast<long long> (b[13] & 0x0f) << 32 | static_cast<long long> (b[14]) << 24 | b[15] << 16 | b[16] << 8 | b[17];
            info = s;
            if (! in.setPosition (in.getPosition() + length - kStreamInfoLength))
                return {};
        }
        else if (! in.setPosition (in.getPosition() + length))
            return {};
        if (last)
            return info;
    }
}

// Follows the frames: a frame is good when the next header starts just where the frame's checksum comes
// out right (or the data ends there); the sample numbers that the good frames carry tell what is
// missing. A frame that never gets there is damaged, and so is the one before a header too damaged to
// be found; a "header" met inside a frame's data is dropped when that frame closes.
class FrameWalk
{
public:
    explicit FrameWalk (const StreamInfo& s) : info (s) {}

    void header (long long at, Frame frame)
    {
        frame.start = at;
        for (const auto& f : open)
            if (f.crc == 0)
            {
                good.push_back (f);
                open.clear();
                break;
            }
        open.push_back (frame);
    }

    void byte (long long at, uint8_t b)
    {
        for (auto& f : open)
            f.crc = crc().next16 (f.crc, b);
        // A "frame" longer than any real one was a chance sync pattern in damaged data.
        if (! open.empty() && at - open.front().start > kLongestFrame)
            open.erase (open.begin());
    }

    FlacFrames end()
    {
        for (const auto& f : open)
            if (f.crc == 0)
            {
                good.push_back (f);
                break;
            }
        open.clear();

        FlacFrames result;
        result.declared = info.total;
        if (result.declared == 0)
            for (const auto& f : good)
                result.declared = std::max (result.declared, f.first + f.samples);
        bool contiguous = true;
        long long next = 0;
        for (const auto& f : good)
        {
            const long long count = std::clamp<long long> (result.declared - f.first, 0, f.samples);
            result.good += count;
            contiguous = contiguous && f.first == next;
            if (contiguous)
                result.intact += count;
            next = f.first + f.samples;
        }
        return result;
    }

private:
    StreamInfo info;
    std::vector<Frame> open;
    std::vector<Frame> good;
};
} // namespace

std::optional<FlacFrames> checkFlacFrames (juce::InputStream& in)
{
    if (! findMarker (in))
        return {};
    const auto info = readMetadata (in);
    if (! info)
        return {};

    // An ID3v1 tag may close the file; the last frame ends before it.
    long long end = in.getTotalLength();
    const long long framesStart = in.getPosition();
    if (end - kId3v1Length >= framesStart && in.setPosition (end - kId3v1Length))
    {
        char tag[3] {};
        if (in.read (tag, 3) == 3 && tag[0] == 'T' && tag[1] == 'A' && tag[2] == 'G')
            end -= kId3v1Length;
    }
    if (! in.setPosition (framesStart))
        return {};

    FrameWalk walk (*info);
    std::vector<uint8_t> buffer;
    long long base = framesStart;   // the offset of buffer[0]
    size_t p = 0;
    bool exhausted = false;
    for (;;)
    {
        if (! exhausted && buffer.size() - p < kLongestHeader)
        {
            buffer.erase (buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t> (p));
            base += static_cast<long long> (p);
            p = 0;
            const auto want = static_cast<size_t> (std::min<long long> (kChunk, end - base - static_cast<long long> (buffer.size())));
            const auto kept = buffer.size();
            buffer.resize (kept + want);
            const int got = want > 0 ? in.read (buffer.data() + kept, static_cast<int> (want)) : 0;
            buffer.resize (kept + static_cast<size_t> (std::max (got, 0)));
            exhausted = got <= 0;
            continue;
        }
        if (p >= buffer.size())
            break;
        if (buffer[p] == 0xff)
            if (auto frame = frameAt (buffer.data() + p, buffer.size() - p, *info))
                walk.header (base + static_cast<long long> (p), *frame);
        walk.byte (base + static_cast<long long> (p), buffer[p]);
        ++p;
    }
    return walk.end();
}
} // namespace render
