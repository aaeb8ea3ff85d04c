#include "qor/audio/mp3_stream.h"

#include "qor/core/format_error.h"

#include <fmt/format.h>
#include <mpg123.h>
#include <sys/types.h>
#include <algorithm>
#include <cstring>
#include <mutex>

namespace qor::audio {
namespace {

mpg123_handle* handleOf(void* h) {
    return static_cast<mpg123_handle*>(h);
}

ssize_t readSource(void* opaque, void* buffer, size_t bytes) {
    auto* source = static_cast<Mp3Stream::Source*>(opaque);
    const std::size_t n = std::min(bytes, source->size - source->at);
    if (n != 0) {
        std::memcpy(buffer, source->data + source->at, n);
    }
    source->at += n;
    return static_cast<ssize_t>(n);
}

off_t seekSource(void* opaque, off_t offset, int whence) {
    auto* source = static_cast<Mp3Stream::Source*>(opaque);
    off_t base = 0;
    if (whence == SEEK_CUR) {
        base = static_cast<off_t>(source->at);
    } else if (whence == SEEK_END) {
        base = static_cast<off_t>(source->size);
    } else if (whence != SEEK_SET) {
        return -1;
    }
    const off_t target = base + offset;
    if (target < 0 || static_cast<std::size_t>(target) > source->size) {
        return -1;
    }
    source->at = static_cast<std::size_t>(target);
    return target;
}

void initLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

} // namespace

Mp3Stream::Mp3Stream(const std::uint8_t* data, std::size_t size) {
    source_ = Source{data, size, 0};
    initLibrary();
    int error = MPG123_OK;
    mpg123_handle* h = mpg123_new(nullptr, &error);
    if (h == nullptr) {
        throw FormatError("not an MP3 stream");
    }
    handle_ = h;
    try {
        mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // 16-bit output at whatever rate and channel count the stream has.
        mpg123_format_none(h);
        const long* rates = nullptr;
        std::size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (std::size_t i = 0; i < rateCount; ++i) {
            mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        }
        if (mpg123_replace_reader_handle(h, readSource, seekSource, nullptr) != MPG123_OK ||
            mpg123_open_handle(h, &source_) != MPG123_OK) {
            throw FormatError("not an MP3 stream");
        }
        // The library resyncs over junk and may report a format from a lone
        // header; only a frame that decodes makes this an MP3 stream. That
        // frame stays in the library's buffer and the first read hands it
        // out, so the stream needs no seek back to its start.
        bool decoded = false;
        for (int tries = 0; tries < 4 && !decoded; ++tries) {
            off_t frameNumber = 0;
            unsigned char* audio = nullptr;
            size_t bytes = 0;
            const int rc = mpg123_decode_frame(h, &frameNumber, &audio, &bytes);
            if (rc == MPG123_OK) {
                decoded = bytes != 0;
            } else if (rc != MPG123_NEW_FORMAT) {
                break;
            }
        }
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        if (!decoded || mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK) {
            throw FormatError("not an MP3 stream");
        }
        if ((channels != 1 && channels != 2) || rate <= 0) {
            throw FormatError(fmt::format("unsupported MP3 stream ({} channels)", channels));
        }
        rate_ = static_cast<std::uint32_t>(rate);
        channels_ = static_cast<std::uint16_t>(channels);
    } catch (...) {
        mpg123_delete(h);
        handle_ = nullptr;
        throw;
    }
}

Mp3Stream::~Mp3Stream() {
    if (handle_ != nullptr) {
        mpg123_delete(handleOf(handle_));
    }
}

std::uint64_t Mp3Stream::read(std::int16_t* out, std::uint64_t frames) {
    if (ended_ || frames == 0) {
        return 0;
    }
    const std::size_t frameBytes = 2U * channels_;
    std::size_t wanted = static_cast<std::size_t>(frames) * frameBytes;
    auto* bytes = reinterpret_cast<unsigned char*>(out);
    std::size_t got = 0;
    while (got < wanted) {
        size_t done = 0;
        const int rc = mpg123_read(handleOf(handle_), bytes + got, wanted - got, &done);
        got += done;
        if (rc == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(handleOf(handle_), &rate, &channels, &encoding);
            if (channels != channels_) {
                // A change of layout mid-stream cannot be played as one sound.
                ended_ = true;
                break;
            }
            continue;
        }
        if (rc != MPG123_OK) {
            ended_ = rc == MPG123_DONE || done == 0;
            break;
        }
        if (done == 0) {
            break;
        }
    }
    return got / frameBytes;
}

bool Mp3Stream::seek(std::uint64_t frame) {
    const off_t at = mpg123_seek(handleOf(handle_), static_cast<off_t>(frame), SEEK_SET);
    if (at < 0) {
        return false;
    }
    ended_ = false;
    return true;
}

} // namespace qor::audio
