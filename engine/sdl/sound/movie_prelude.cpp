/*
 * Plays one movie file before the game. It checks the logical size, indexes the file's folder, and
 * opens the movie with its sound sent to the audio device's movie ring. It then presents frames in
 * a loop, waiting on events until each frame's deadline. Closing the window ends the run, any key,
 * touch or button skips the movie, hiding the window pauses it, and an added pad reopens the pads.
 * The movie ring is cleared before and after.
 */
#include "engine/sdl/sound/movie_prelude.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/sdl/sound/audio.h"
#include "lib/formats/vfs.h"
#include "lib/core/text.h"

namespace {

// kGoOn keeps playing, kStop ends the movie, and kQuit ends the run.
enum class Wait { kGoOn, kStop, kQuit };

bool is_skip(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_FINGERDOWN:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_JOYBUTTONDOWN: return true;
    default: return false;
    }
}

bool window_is(const SDL_Event& e, SDL_WindowEventID id) { return e.type == SDL_WINDOWEVENT && e.window.event == id; }

// While the window is hidden nothing plays; only quit or showing it again
// matters.
Wait wait_while_hidden(toskavel_movie* movie, uint32_t* t) {
    // Nothing is presented while the window is hidden.
    toskavel_movie_set_paused(movie, 1);
    SDL_Event e;
    // If SDL_WaitEvent fails, the loop ends and playback resumes.
    while (SDL_WaitEvent(&e)) {
        if (e.type == SDL_QUIT) return Wait::kQuit;
        if (window_is(e, SDL_WINDOWEVENT_SHOWN) || window_is(e, SDL_WINDOWEVENT_RESTORED)) break;
    }
    // The deadline restarts from now, so the hidden time is not made up by presenting frames back
    // to back.
    toskavel_movie_set_paused(movie, 0);
    *t = SDL_GetTicks();
    return Wait::kGoOn;
}

Wait handle(const toskavel_movie_prelude_args* a, toskavel_movie* movie, const SDL_Event& e, uint32_t* t) {
    if (e.type == SDL_QUIT) return Wait::kQuit;
    if (window_is(e, SDL_WINDOWEVENT_HIDDEN) || window_is(e, SDL_WINDOWEVENT_MINIMIZED)) {
        return wait_while_hidden(movie, t);
    }
    if (e.type == SDL_CONTROLLERDEVICEADDED || e.type == SDL_JOYDEVICEADDED) {
        if (a->reopen_pads) a->reopen_pads(a->context);
        return Wait::kGoOn;
    }
    return is_skip(e) ? Wait::kStop : Wait::kGoOn;
}

// Waits for events until the tick t. Events already queued are handled
// even when the frame is late, so a key press is never put off. (Polling
// could stop at SDL's poll sentinel with events still queued behind it.)
Wait wait_until(const toskavel_movie_prelude_args* a, toskavel_movie* movie, uint32_t* t) {
    for (;;) {
        SDL_Event e;
        // The signed difference survives tick wrap-around: with t=5 and now=4294967290, left is
        // 11.
        const auto left = static_cast<int32_t>(*t - SDL_GetTicks());
        if (left <= 0) {
            SDL_PumpEvents();
            while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
                const Wait w = handle(a, movie, e, t);
                if (w != Wait::kGoOn) return w;
            }
            return Wait::kGoOn;
        }
        // A timeout with no event just recomputes left.
        if (!SDL_WaitEventTimeout(&e, left)) continue;
        const Wait w = handle(a, movie, e, t);
        if (w != Wait::kGoOn) return w;
    }
}

int32_t play(const toskavel_movie_prelude_args* a, toskavel_movie* movie) {
    // Each deadline is the previous one plus the frame duration, not now plus the duration, so a
    // late frame does not delay later ones. E.g. start 1000 with 66 ms frames gives deadlines
    // 1066, 1132, and so on.
    uint32_t t = SDL_GetTicks();
    for (;;) {
        int32_t got = 0;
        const toskavel_status st = toskavel_movie_next_frame(movie, a->pixels, a->size, a->palette, &got);
        // A decode failure or no further frame ends playback as played, not as quit.
        if (st != TOSKAVEL_OK || !got) return 0;
        if (a->present) a->present(a->context);
        t += movie->duration_ms;
        const Wait w = wait_until(a, movie, &t);
        if (w == Wait::kQuit) {
            toskavel_movie_stop(movie);
            return 1;
        }
        if (w == Wait::kStop) {
            toskavel_movie_stop(movie);
            return 0;
        }
    }
}

}  // namespace

int32_t toskavel_movie_prelude(const toskavel_movie_prelude_args* a) {
    // Every failure returns 0, so the run goes on.
    if (!a || !a->path || !a->pixels || !a->palette) return 0;
    if (a->logical_width != TOSKAVEL_MOVIE_WIDTH || a->logical_height != TOSKAVEL_MOVIE_HEIGHT) {
        std::fprintf(stderr, "toskavel: --movie: needs the 640x480 logical size, skipping\n");
        return 0;
    }
    const std::string path = a->path;
    const size_t slash = path.rfind('/');
    // "intro.mp4" gives "." and "intro.mp4"; "/intro.mp4" gives "/"; "a/b/intro.mp4" gives "a/b"
    // and "intro.mp4".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (folder.size() >= 1024) {
        std::fprintf(stderr, "toskavel: --movie: path too long\n");
        return 0;
    }
    toskavel_vfs* vfs = nullptr;
    if (toskavel_vfs_open(&vfs, folder.c_str(), nullptr, nullptr) != TOSKAVEL_OK) {
        std::fprintf(stderr, "toskavel: --movie: cannot index '%s'\n", toskavel_text::escaped(folder).c_str());
        return 0;
    }
    // Does nothing when audio is null; otherwise drops any movie sound left from before.
    toskavel_audio_reset_movie_pcm(a->audio);
    toskavel_movie_params params{};
    params.enabled = -1;
    params.memory_budget = toskavel_movie_physical_ram();
    // Without audio, the movie gets no sound callback.
    if (a->audio) {
        params.sound = toskavel_audio_push_movie_pcm;
        params.sound_context = a->audio;
    }
    toskavel_movie movie;
    toskavel_movie_init(&movie, &params, a->backend, a->backend_context);
    int32_t quit = 0;
    const toskavel_status st = toskavel_movie_open(&movie, vfs, name.c_str());
    if (st != TOSKAVEL_OK) {
        std::fprintf(stderr, "toskavel: --movie '%s': %s (skipping)\n", toskavel_text::escaped(a->path).c_str(),
                     toskavel_strerror(st));
    } else {
        quit = play(a, &movie);
    }
    // The movie is closed before the ring is reset, so it pushes no sound afterwards. The folder
    // index is closed last because the movie read through it.
    toskavel_movie_close(&movie);
    toskavel_audio_reset_movie_pcm(a->audio);
    toskavel_vfs_close(vfs);
    return quit;
}
