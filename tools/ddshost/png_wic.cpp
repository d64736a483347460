// PNG on Windows through the system's imaging component (WIC), so that
// ddshost.exe needs nothing but system DLLs.
#include "tools/ddshost/picture_files.h"

#include <windows.h>
#include <wincodec.h>

#include <cstring>
#include <utility>
#include <vector>

#include "tools/ddshost/stdio_file.h"
#include "tools/ddshost/system_names.h"
#include "tools/host/system_text.h"

namespace {

// An owned COM interface pointer.
template <class T>
class Com {
public:
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() {
        if (pointer_ != nullptr) pointer_->Release();
    }
    T* operator->() const { return pointer_; }
    T* get() const { return pointer_; }
    // For calls that fill in a pointer. The old value is overwritten without a Release, so use it
    // only on an empty Com.
    T** out() { return &pointer_; }
    void** out_void() { return reinterpret_cast<void**>(&pointer_); }

private:
    T* pointer_ = nullptr;
};

// COM for the length of one picture; a thread that already has it keeps it.
class ComSession {
public:
    // On a thread that already runs COM in this mode the call succeeds and adds a count, which the
    // destructor must take back. On a thread set up in another mode it fails, and COM stays as the
    // thread had it.
    ComSession() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ComSession(const ComSession&) = delete;
    ComSession& operator=(const ComSession&) = delete;
    ~ComSession() {
        // Only a successful initialisation may be balanced; an extra CoUninitialize would take COM
        // away from the thread's other users.
        if (SUCCEEDED(result_)) CoUninitialize();
    }

private:
    HRESULT result_;
};

// The system's one-line text for a failure code.
std::string reason(HRESULT result) {
    const std::string line = system_text(DWORD(result));
    if (!line.empty()) return line;
    char code[32];
    std::snprintf(code, sizeof code, "error 0x%08lx", static_cast<unsigned long>(result));
    return code;
}

// Returns true on failure, so that callers can chain steps with || and stop at the first one that
// fails, with `error` describing that step. On success `error` is left alone.
bool failed(HRESULT result, const std::string& what, std::string& error) {
    if (SUCCEEDED(result)) return false;
    error = what + ": " + reason(result);
    return true;
}

// Needs COM on the calling thread, so a ComSession has to exist first.
bool make_factory(Com<IWICImagingFactory>& factory, std::string& error) {
    return !failed(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                    factory.out_void()),
                   "the imaging component is not available", error);
}

// The WIC layout a picture is written in, and its bytes: colour pixels go in
// B, G, R (A) order at 8 bits and R, G, B (A) at 16; 16-bit samples are
// little-endian in memory.
struct Pixels {
    WICPixelFormatGUID format{};
    uint32_t bytes_per_pixel = 0;
    std::vector<uint8_t> bytes;
};

// Spreads each pixel over four 16-bit slots, puts them in the order of the chosen layout and packs
// as many as it has channels. An 8-bit grey 200 with alpha 50 becomes the bytes 200 200 200 50.
// `swap_sixteen` reverses the bytes of each 16-bit sample beforehand, which cancels the swap of an
// encoder that does the same.
Pixels pixels_for(const Picture& picture, bool swap_sixteen) {
    Pixels out;
    const bool sixteen = picture.depth == 16;
    const bool indexed = !picture.palette.empty();
    // Grey with alpha has no WIC layout of its own: it is written as RGBA.
    const uint32_t channels = picture.channels == 2 ? 4 : picture.channels;
    // Comes first because an indexed picture has one channel and would otherwise match grey. Its
    // indices then go out as one byte each.
    if (indexed) out.format = GUID_WICPixelFormat8bppIndexed;
    else if (channels == 1) out.format = sixteen ? GUID_WICPixelFormat16bppGray : GUID_WICPixelFormat8bppGray;
    else if (channels == 3) out.format = sixteen ? GUID_WICPixelFormat48bppRGB : GUID_WICPixelFormat24bppBGR;
    else out.format = sixteen ? GUID_WICPixelFormat64bppRGBA : GUID_WICPixelFormat32bppBGRA;
    const uint32_t sample_bytes = sixteen ? 2 : 1;
    out.bytes_per_pixel = channels * sample_bytes;
    const size_t count = size_t(picture.width) * picture.height;
    out.bytes.resize(count * out.bytes_per_pixel);
    uint8_t* to = out.bytes.data();
    for (size_t i = 0; i < count; ++i) {
        const uint16_t* from = picture.samples.data() + i * picture.channels;
        // Grey fills the three colour slots. from[1] is read only when there are two channels: for
        // plain grey it would belong to the next pixel, or lie past the end after the last one.
        uint16_t pixel[4] = {from[0], from[0], from[0], from[picture.channels == 2 ? 1 : 0]};
        if (picture.channels >= 3)
            for (uint32_t c = 0; c < picture.channels; ++c) pixel[c] = from[c];
        // Red and blue change places for the BGR layouts. Expanded grey passes through here
        // unchanged, as its colour slots are equal.
        if (!sixteen && channels >= 3) std::swap(pixel[0], pixel[2]);
        for (uint32_t c = 0; c < channels; ++c) {
            // 0x0102 becomes 0x0201.
            if (sixteen && swap_sixteen) pixel[c] = uint16_t(pixel[c] << 8 | pixel[c] >> 8);
            if (sixteen) std::memcpy(to + 2 * c, &pixel[c], 2);
            else to[c] = uint8_t(pixel[c]);
        }
        to += out.bytes_per_pixel;
    }
    return out;
}

// PNG filter choice of the encoder: Sub for speed, adaptive for size.
void set_effort(IPropertyBag2* options, PngEffort effort) {
    PROPBAG2 name{};
    name.pstrName = const_cast<LPOLESTR>(L"FilterOption");
    VARIANT value;
    VariantInit(&value);
    // The encoder takes the filter option as a single byte, so the variant has to be VT_UI1.
    value.vt = VT_UI1;
    value.bVal = BYTE(effort == PngEffort::fast ? WICPngFilterSub : WICPngFilterAdaptive);
    options->Write(1, &name, &value);  // an encoder without the option keeps its own choice
}

// One picture into a PNG on `stream`. `what` names the target in messages.
bool encode_png(IWICImagingFactory* factory, IWICStream* stream, const std::string& what, const Picture& picture,
                PngEffort effort, bool swap_sixteen, std::string& error) {
    // WIC fixes the order of the steps: initialise the encoder, create the frame, set the options,
    // initialise the frame, give size, format and palette, write the pixels, then commit.
    Com<IWICBitmapEncoder> encoder;
    Com<IWICBitmapFrameEncode> frame;
    Com<IPropertyBag2> options;
    if (failed(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out()), what, error) ||
        failed(encoder->Initialize(stream, WICBitmapEncoderNoCache), what, error) ||
        failed(encoder->CreateNewFrame(frame.out(), options.out()), what, error))
        return false;
    // The options take effect when the frame is initialised with them, so they are set before that
    // call.
    if (options.get() != nullptr) set_effort(options.get(), effort);
    Pixels pixels = pixels_for(picture, swap_sixteen);
    // A copy, because SetPixelFormat overwrites its argument with the closest format the encoder
    // supports.
    WICPixelFormatGUID format = pixels.format;
    if (failed(frame->Initialize(options.get()), what, error) ||
        failed(frame->SetSize(picture.width, picture.height), what, error) ||
        failed(frame->SetPixelFormat(&format), what, error))
        return false;
    // The bytes are already laid out for pixels.format, so under a substituted format they would
    // be read as the wrong pixels.
    if (!IsEqualGUID(format, pixels.format)) {
        error = what + ": the imaging component cannot write this pixel layout as PNG";
        return false;
    }
    if (!picture.palette.empty()) {
        // A WICColor is 0xAARRGGBB, while palette entries are R, G, B, A: {10, 20, 30, 255}
        // becomes 0xFF0A141E.
        std::vector<WICColor> colours;
        for (const auto& e : picture.palette)
            colours.push_back(WICColor(e[3]) << 24 | WICColor(e[0]) << 16 | WICColor(e[1]) << 8 | e[2]);
        Com<IWICPalette> palette;
        if (failed(factory->CreatePalette(palette.out()), what, error) ||
            failed(palette->InitializeCustom(colours.data(), UINT(colours.size())), what, error) ||
            failed(frame->SetPalette(palette.get()), what, error))
            return false;
    }
    // Rows follow each other without padding, as pixels_for lays them out: 5 pixels of 48-bit RGB
    // give 30 bytes.
    const UINT stride = UINT(picture.width * pixels.bytes_per_pixel);
    // The frame is committed before the encoder, whose commit completes the PNG; without both the
    // stream holds no finished file.
    return !failed(frame->WritePixels(picture.height, stride, UINT(pixels.bytes.size()), pixels.bytes.data()),
                   "cannot write " + what, error) &&
           !failed(frame->Commit(), "cannot write " + what, error) &&
           !failed(encoder->Commit(), "cannot write " + what, error);
}

// 16-bit samples lie little-endian in memory for the encoder, but some
// implementations of the component (Wine's among them) store them in PNG as
// they lie, byte-swapped. The decoder is right on both, so a one-pixel round
// trip through memory tells which one this is.
bool encoder_swaps_sixteen(IWICImagingFactory* factory) {
    Picture probe;
    probe.width = probe.height = 1;
    probe.channels = 1;
    probe.depth = 16;
    probe.samples = {0x0102};
    std::vector<uint8_t> memory(4096);
    Com<IWICStream> out, in;
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    std::string ignored;
    uint16_t sample = 0;
    if (FAILED(factory->CreateStream(out.out())) ||
        FAILED(out->InitializeFromMemory(memory.data(), DWORD(memory.size()))) ||
        !encode_png(factory, out.get(), "probe", probe, PngEffort::fast, false, ignored) ||
        FAILED(factory->CreateStream(in.out())) ||
        FAILED(in->InitializeFromMemory(memory.data(), DWORD(memory.size()))) ||
        FAILED(factory->CreateDecoderFromStream(in.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.out())) ||
        FAILED(decoder->GetFrame(0, frame.out())) ||
        FAILED(frame->CopyPixels(nullptr, 2, 2, reinterpret_cast<BYTE*>(&sample))))
        return false;
    return sample == 0x0201;
}

// At least the bytes a PNG of `picture` takes: its rows filtered but stored
// (deflate's worst case, with its block headers), the chunks around them and
// room for whatever chunks the encoder adds. The memory stream is made this
// large before encoding: grown a write at a time, it is copied whole at every
// write in some implementations (Wine's: 50 s for a picture of noise of
// 4096 x 4096 pixels, against 3 s so).
uint64_t encoded_size_bound(const Picture& picture) {
    const uint64_t channels = !picture.palette.empty() ? 1 : picture.channels == 2 ? 4 : picture.channels;
    const uint64_t row = 1 + uint64_t(picture.width) * channels * (picture.depth == 16 ? 2 : 1);
    const uint64_t rows = uint64_t(picture.height) * row;
    return rows + rows / 64 + 65536;
}

// How many bytes the encoder wrote: the position it ended at, which is the
// end of the file only if that holds the PNG's last chunk there.
bool encoded_size(IStream* memory, const uint8_t* bytes, size_t capacity, size_t& size) {
    static const uint8_t END_CHUNK[] = {'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
    LARGE_INTEGER zero{};
    ULARGE_INTEGER end{};
    if (FAILED(memory->Seek(zero, STREAM_SEEK_CUR, &end)) || end.QuadPart > capacity || end.QuadPart < sizeof END_CHUNK)
        return false;
    size = size_t(end.QuadPart);
    return std::memcmp(bytes + size - sizeof END_CHUNK, END_CHUNK, sizeof END_CHUNK) == 0;
}

}  // namespace

bool write_png(const std::string& path, const Picture& picture, PngEffort effort, std::string& error) {
    // Encoded in memory and written here, so that a file that cannot be made
    // or written gets the system's reason, the same as every other output.
    File file = create_file(path, error);
    if (!file) return false;
    const ComSession session;
    Com<IWICImagingFactory> factory;
    if (!make_factory(factory, error)) return false;
    Com<IStream> memory;
    Com<IWICStream> stream;
    if (failed(CreateStreamOnHGlobal(nullptr, TRUE, memory.out()), "cannot encode " + path, error) ||
        failed(factory->CreateStream(stream.out()), "cannot encode " + path, error) ||
        failed(stream->InitializeFromIStream(memory.get()), "cannot encode " + path, error))
        return false;
    ULARGE_INTEGER room{};
    room.QuadPart = encoded_size_bound(picture);
    memory->SetSize(room);  // without the room, only slower
    const bool swap = picture.depth == 16 && encoder_swaps_sixteen(factory.get());
    if (!encode_png(factory.get(), stream.get(), path, picture, effort, swap, error)) return false;
    HGLOBAL global = nullptr;
    STATSTG stat{};
    if (failed(GetHGlobalFromStream(memory.get(), &global), "cannot encode " + path, error) ||
        failed(memory->Stat(&stat, STATFLAG_NONAME), "cannot encode " + path, error))
        return false;
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(global));
    size_t size = 0;
    const bool encoded = bytes != nullptr && encoded_size(memory.get(), bytes, size_t(stat.cbSize.QuadPart), size);
    const bool wrote = encoded && std::fwrite(bytes, 1, size, file.get()) == size;
    if (bytes != nullptr) GlobalUnlock(global);
    if (!encoded) {
        error = "cannot encode " + path + ": the encoder's output does not end in a PNG's last chunk";
        return false;
    }
    return close_written(std::move(file), wrote, path, error);
}

namespace {

// How a decoded PNG arrives: the layout asked of the converter, and the
// picture's channels and depth in it.
struct ReadLayout {
    WICPixelFormatGUID format;
    uint32_t channels, depth;
};

// Picks a target with samples in R, G, B, A order that keeps 16-bit depth for the listed formats.
// Small greys widen to 8 bits, so a 4-bit grey arrives as one 8-bit channel.
ReadLayout read_layout_for(const WICPixelFormatGUID& source) {
    const auto is = [&](const WICPixelFormatGUID& f) { return IsEqualGUID(source, f) != 0; };
    if (is(GUID_WICPixelFormat16bppGray)) return {GUID_WICPixelFormat16bppGray, 1, 16};
    if (is(GUID_WICPixelFormatBlackWhite) || is(GUID_WICPixelFormat2bppGray) || is(GUID_WICPixelFormat4bppGray) ||
        is(GUID_WICPixelFormat8bppGray))
        return {GUID_WICPixelFormat8bppGray, 1, 8};
    if (is(GUID_WICPixelFormat48bppRGB)) return {GUID_WICPixelFormat48bppRGB, 3, 16};
    if (is(GUID_WICPixelFormat64bppRGBA)) return {GUID_WICPixelFormat64bppRGBA, 4, 16};
    if (is(GUID_WICPixelFormat24bppBGR)) return {GUID_WICPixelFormat24bppRGB, 3, 8};
    // The fallback for formats not listed above, among them 32-bit BGRA and the indexed formats
    // when the palette is not kept.
    return {GUID_WICPixelFormat32bppRGBA, 4, 8};
}

// Indices of 1, 2, 4 or 8 bits, most significant first, one byte each.
bool read_indices(IWICBitmapSource* frame, const WICPixelFormatGUID& source, Picture& picture, std::string& error) {
    const auto is = [&](const WICPixelFormatGUID& f) { return IsEqualGUID(source, f) != 0; };
    // The caller comes here only with one of the four indexed formats, so what is left is 8 bits.
    const uint32_t bits = is(GUID_WICPixelFormat1bppIndexed)   ? 1
                          : is(GUID_WICPixelFormat2bppIndexed) ? 2
                          : is(GUID_WICPixelFormat4bppIndexed) ? 4
                                                               : 8;
    // Rounds up to whole bytes: 5 indices of 2 bits are 10 bits, and (10 + 7) / 8 gives 2 bytes.
    const UINT stride = UINT((size_t(picture.width) * bits + 7) / 8);
    std::vector<uint8_t> packed(size_t(stride) * picture.height);
    if (failed(frame->CopyPixels(nullptr, stride, UINT(packed.size()), packed.data()), "cannot read pixels", error))
        return false;
    // sample_count() multiplies by the channels, so the caller has to set them to 1 beforehand.
    picture.samples.resize(picture.sample_count());
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x) {
            // With 2-bit indices, x = 5 starts at bit 10: byte 1 of the row, shift 8 - 2 - 2 = 4,
            // mask 3. An index never crosses a byte, as 1, 2, 4 and 8 all divide 8.
            const size_t bit = size_t(x) * bits;
            const uint8_t byte = packed[size_t(y) * stride + bit / 8];
            const uint32_t shift = 8 - bits - uint32_t(bit % 8);
            picture.samples[size_t(y) * picture.width + x] = uint16_t((byte >> shift) & ((1u << bits) - 1));
        }
    return true;
}

}  // namespace

bool read_png(const std::string& path, Picture& picture, bool keep_palette, std::string& error) {
    if (!File(std::fopen(path.c_str(), "rb"))) {
        error = open_failure("open", path);
        return false;
    }
    const ComSession session;
    Com<IWICImagingFactory> factory;
    if (!make_factory(factory, error)) return false;
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    WICPixelFormatGUID source{};
    UINT width = 0, height = 0;
    if (failed(factory->CreateDecoderFromFilename(system_form(path).c_str(), nullptr, GENERIC_READ,
                                                  WICDecodeMetadataCacheOnDemand, decoder.out()),
               path + ": the imaging component cannot decode it", error) ||
        failed(decoder->GetFrame(0, frame.out()), path, error) ||
        failed(frame->GetSize(&width, &height), path, error) || failed(frame->GetPixelFormat(&source), path, error))
        return false;
    picture = Picture{};
    picture.width = width;
    picture.height = height;
    const auto is = [&](const WICPixelFormatGUID& f) { return IsEqualGUID(source, f) != 0; };
    const bool indexed = is(GUID_WICPixelFormat1bppIndexed) || is(GUID_WICPixelFormat2bppIndexed) ||
                         is(GUID_WICPixelFormat4bppIndexed) || is(GUID_WICPixelFormat8bppIndexed);
    if (indexed && keep_palette) {
        Com<IWICPalette> palette;
        UINT count = 0;
        if (failed(factory->CreatePalette(palette.out()), path, error) ||
            failed(frame->CopyPalette(palette.get()), path, error) ||
            failed(palette->GetColorCount(&count), path, error))
            return false;
        std::vector<WICColor> colours(count);
        if (failed(palette->GetColors(count, colours.data(), &count), path, error)) return false;
        for (WICColor c : colours)
            picture.palette.push_back({uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)});
        picture.channels = 1;
        if (!read_indices(frame.get(), source, picture, error)) {
            error = path + ": " + error;
            return false;
        }
        return true;
    }
    const ReadLayout layout = read_layout_for(source);
    Com<IWICBitmapSource> converted;
    if (failed(WICConvertBitmapSource(layout.format, frame.get(), converted.out()), path, error)) return false;
    picture.channels = layout.channels;
    picture.depth = layout.depth;
    const uint32_t sample_bytes = layout.depth / 8;
    const UINT stride = UINT(size_t(width) * layout.channels * sample_bytes);
    std::vector<uint8_t> bytes(size_t(stride) * height);
    if (failed(converted->CopyPixels(nullptr, stride, UINT(bytes.size()), bytes.data()), path, error)) return false;
    picture.samples.resize(picture.sample_count());
    for (size_t i = 0; i < picture.samples.size(); ++i) {
        if (sample_bytes == 2) std::memcpy(&picture.samples[i], &bytes[2 * i], 2);
        else picture.samples[i] = bytes[i];
    }
    return true;
}
