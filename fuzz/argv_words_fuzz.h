// An argument vector made of fuzz input: the program's name, then words
// that end at a NUL (as in argv; the last one at the input's end). The
// words own the text argv points into, so they live as long as it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct toskavel_fuzz_argv {
    std::vector<std::string> words;
    std::vector<const char*> argv;

    toskavel_fuzz_argv(const char* program, const uint8_t* data, size_t size) : words{program} {
        std::string word;
        for (size_t i = 0; i < size; ++i) {
            if (data[i] == 0) {
                words.push_back(word);
                word.clear();
            } else {
                word.push_back(static_cast<char>(data[i]));
            }
        }
        if (!word.empty()) words.push_back(word);
        for (const std::string& w : words) argv.push_back(w.c_str());
    }
    toskavel_fuzz_argv(const toskavel_fuzz_argv&) = delete;
    toskavel_fuzz_argv& operator=(const toskavel_fuzz_argv&) = delete;

    int argc() const { return static_cast<int>(argv.size()); }
};
