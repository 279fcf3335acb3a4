// toskavel-view [--data DIR] [--fullscreen] FILE [--dump OUT]: decodes a PCX
// or BMP image and shows it in a window, or writes it as a binary PPM.
#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "lib/core/file_write.h"
#include "lib/core/output_args.h"
#include "lib/core/text.h"
#include "lib/formats/bmp.h"
#include "lib/core/error.h"
#include "lib/formats/indexed_image.h"
#include "lib/formats/pcx.h"
#include "lib/formats/vfs.h"
#include "tools/tool_file.h"

namespace {

const char* const kProg = "toskavel-view";

void usage() {
    std::fprintf(stderr, "usage: toskavel-view [--data DIR] [--fullscreen] FILE.pcx|FILE.bmp [--dump out.ppm]\n");
}

bool ends_with_bmp(const std::string& name) {
    if (name.size() <= 3) return false;
    const char* tail = name.c_str() + name.size() - 4;
    if (tail[0] != '.') return false;
    for (int i = 1; i < 4; ++i) {
        if (toskavel_text::fold(tail[i]) != "xbmp"[i]) return false;
    }
    return true;
}

// The PPM bytes of an image.
bool ppm_bytes(const toskavel_indexed_image& img, std::vector<uint8_t>& out) {
    char header[64];
    const int n = std::snprintf(header, sizeof header, "P6\n%u %u\n255\n", static_cast<unsigned>(img.width),
                                static_cast<unsigned>(img.height));
    if (n <= 0 || static_cast<size_t>(n) >= sizeof header) return false;
    try {
        out.assign(header, header + n);
        out.reserve(out.size() + static_cast<size_t>(img.width) * img.height * 3);
        for (size_t i = 0; i < static_cast<size_t>(img.width) * img.height; ++i) {
            const uint8_t* rgb = &img.palette[3 * img.pixels[i]];
            out.insert(out.end(), rgb, rgb + 3);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// A regular (or new) OUT, or a link to one, is written through a temporary
// renamed into place, so a failed write never leaves a half image; a device
// or a pipe (/dev/stdout, /dev/full) is written into. 0 or the errno that
// says why it failed.
int write_ppm(const std::string& out, const toskavel_indexed_image& img) {
    std::vector<uint8_t> bytes;
    if (!ppm_bytes(img, bytes)) return ENOMEM;
    int error = 0;
    return toskavel_tool_write_output(out.c_str(), bytes.data(), bytes.size(), &error) ? 0 : error;
}

struct Sdl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool started = false;
    ~Sdl() {
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        if (started) SDL_Quit();
    }
};

void draw(Sdl& sdl, int iw, int ih) {
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(sdl.renderer, &ow, &oh) != 0) SDL_GetWindowSize(sdl.window, &ow, &oh);
    double m = static_cast<double>(ow) / iw;
    const double my = static_cast<double>(oh) / ih;
    if (my < m) m = my;
    if (!(m > 0)) m = 1;
    SDL_Rect dst;
    dst.w = static_cast<int>(iw * m);
    dst.h = static_cast<int>(ih * m);
    dst.x = (ow - dst.w) / 2;
    dst.y = (oh - dst.h) / 2;
    SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
    SDL_RenderClear(sdl.renderer);
    SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, &dst);
    SDL_RenderPresent(sdl.renderer);
}

int show(const std::string& title, const toskavel_indexed_image& img, bool fullscreen) {
    Sdl sdl;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "%s: SDL_Init failed: %s\n", kProg, SDL_GetError());
        return 1;
    }
    sdl.started = true;
    // Hidden until the renderer is made: making it may replace the window with
    // a new one (an OpenGL window behind the software surface), and a window
    // shown before that would flash up and vanish under its successor.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    sdl.window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, img.width, img.height, flags);
    if (!sdl.window) {
        std::fprintf(stderr, "%s: SDL_CreateWindow failed: %s\n", kProg, SDL_GetError());
        return 1;
    }
    sdl.renderer = SDL_CreateRenderer(sdl.window, -1, 0);
    if (!sdl.renderer) {
        std::fprintf(stderr, "%s: SDL_CreateRenderer failed: %s\n", kProg, SDL_GetError());
        return 1;
    }
    std::vector<uint8_t> rgba;
    try {
        rgba.resize(static_cast<size_t>(img.width) * img.height * 4);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", kProg);
        return 1;
    }
    for (size_t i = 0, n = static_cast<size_t>(img.width) * img.height; i < n; ++i) {
        std::memcpy(&rgba[4 * i], &img.palette[3 * img.pixels[i]], 3);
        rgba[4 * i + 3] = 255;
    }
    sdl.texture =
        SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, img.width, img.height);
    if (!sdl.texture || SDL_UpdateTexture(sdl.texture, nullptr, rgba.data(), img.width * 4) != 0 ||
        SDL_SetTextureScaleMode(sdl.texture, SDL_ScaleModeNearest) != 0) {
        std::fprintf(stderr, "%s: texture setup failed: %s\n", kProg, SDL_GetError());
        return 1;
    }
    SDL_ShowWindow(sdl.window);

    bool redraw = true;  // the first pass always draws
    for (;;) {
        SDL_Event ev;
        // A bounded wait: SDL turns SIGTERM into SDL_QUIT only while it pumps
        // events, and a wait parked on the display connection may not wake.
        // SDL answers 0 both for a quiet moment and for a failed wait; only
        // a failure leaves an error text behind.
        SDL_ClearError();
        if (SDL_WaitEventTimeout(&ev, 200)) {
            do {
                if (ev.type == SDL_QUIT) return 0;
                if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_ESCAPE) return 0;
                if (ev.type == SDL_WINDOWEVENT &&
                    (ev.window.event == SDL_WINDOWEVENT_RESIZED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                     ev.window.event == SDL_WINDOWEVENT_EXPOSED))
                    redraw = true;
            } while (SDL_PollEvent(&ev));
        } else if (SDL_GetError()[0] != '\0') {
            return 0;  // waiting failed: the program ends
        } else {
            // Some window managers resize a full-screen window without a
            // size event reaching us; a quiet moment redraws at the real size.
            redraw = true;
        }
        if (redraw) {
            draw(sdl, img.width, img.height);
            redraw = false;
        }
    }
}

struct ImageHolder {
    toskavel_indexed_image img{};
    ~ImageHolder() { toskavel_pcx_free(&img); }
};

int run(int argc, char** argv) {
    // A picture sent to standard output or error must not begin with the
    // report or a message.
    const toskavel_output_option picture{"--dump", 0};
    toskavel_output_args_keep_whole(argc, argv, &picture, 1);
    const char* data_dir = nullptr;
    const char* dump = nullptr;
    const char* file = nullptr;
    bool fullscreen = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--data" && i + 1 < argc) {
            data_dir = argv[++i];
        } else if (a == "--dump" && i + 1 < argc) {
            dump = argv[++i];
        } else if (a == "--fullscreen") {
            fullscreen = true;
        } else if (!file) {
            file = argv[i];
        } else {
            std::fprintf(stderr, "%s: unexpected argument '%s'\n", kProg, toskavel_tool_shown(argv[i]).c_str());
            return 1;
        }
    }
    if (!file) {
        usage();
        return 1;
    }
    // Refused before the image is read.
    if (toskavel_tool_output_refused(kProg, dump)) return 1;

    const std::string shown = toskavel_tool_shown(file);
    std::vector<uint8_t> bytes;
    std::string path = file, why;
    if (data_dir) {
        // The file as the data root names it (any letter case), then read
        // as any other, so that both ways say why alike.
        toskavel_vfs* vfs = toskavel_tool_open_root(kProg, data_dir);
        if (!vfs) return 1;
        char host[4096 + TOSKAVEL_VFS_MAX_REQUEST];
        const toskavel_status st = toskavel_vfs_resolve(vfs, file, host, sizeof host);
        toskavel_vfs_close(vfs);
        if (st == TOSKAVEL_OK)
            path = host;
        else
            why = st == TOSKAVEL_NOT_FOUND ? std::strerror(ENOENT) : toskavel_strerror(st);
    }
    if (!why.empty() || !toskavel_tool_read_whole(path.c_str(), TOSKAVEL_TOOL_MAX_INPUT, bytes, &why)) {
        std::fprintf(stderr, "%s: cannot read '%s': %s\n", kProg, shown.c_str(), why.c_str());
        return 1;
    }

    ImageHolder image;
    const toskavel_status st = ends_with_bmp(file) ? toskavel_bmp_decode(bytes.data(), bytes.size(), &image.img)
                                                   : toskavel_pcx_decode(bytes.data(), bytes.size(), &image.img);
    if (st != TOSKAVEL_OK) {
        std::fprintf(stderr, "%s: cannot decode '%s': %s\n", kProg, shown.c_str(), toskavel_strerror(st));
        return 1;
    }
    bytes = std::vector<uint8_t>();
    std::printf("%s: %ux%u\n", shown.c_str(), static_cast<unsigned>(image.img.width),
                static_cast<unsigned>(image.img.height));
    std::fflush(stdout);

    if (dump) {
        if (const int error = write_ppm(dump, image.img)) {
            std::fprintf(stderr, "%s: cannot write '%s': %s\n", kProg, toskavel_tool_shown(dump).c_str(),
                         toskavel_file_write_error_text(error));
            return 1;
        }
        return 0;
    }
    return show(file, image.img, fullscreen);
}

}  // namespace

int main(int argc, char** argv) {
    toskavel_tool_watch_stdout();
    return toskavel_tool_end("toskavel-view", run(argc, argv));
}
