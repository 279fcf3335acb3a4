/*
 * Gathers the build-time macros into one settings object; any macro the build does not define
 * falls back to an empty string.
 */
#include "setup/settings.h"

#ifndef VESTRANI3_DOWNLOAD_HOST
#define VESTRANI3_DOWNLOAD_HOST ""
#endif
#ifndef VESTRANI3_SHA256_X86_64
#define VESTRANI3_SHA256_X86_64 ""
#endif
#ifndef VESTRANI3_SHA256_AARCH64
#define VESTRANI3_SHA256_AARCH64 ""
#endif
#ifndef VESTRANI3_PUBLISHER_URL
#define VESTRANI3_PUBLISHER_URL ""
#endif

// Built once, on the first call, as a function-local static, and returned by reference for the
// rest of the program.
const WizardSettings& wizard_settings() {
    static const WizardSettings settings{VESTRANI3_DOWNLOAD_HOST, VESTRANI3_SHA256_X86_64, VESTRANI3_SHA256_AARCH64,
                                         VESTRANI3_PUBLISHER_URL};
    return settings;
}
