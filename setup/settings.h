// What the wizard is built with: the download server, the digests of the
// packages it publishes and the publisher's web address. The values come
// from the build (see setup/CMakeLists.txt); an empty digest refuses every
// download of that architecture.
#pragma once

#include <string>

struct WizardSettings {
    std::string download_host;
    std::string sha256_x86_64;
    std::string sha256_aarch64;
    std::string publisher_url;
};

const WizardSettings& wizard_settings();
