/*
 * Checks a JSON file by writing a small Python script beside it, running it through popen with
 * stderr merged into stdout, and returning the captured text as the canonical form on success or
 * as the error otherwise.
 */
#include "tests/support/json_check.h"

#include <cstdio>

namespace toskavel_test {

JsonCheck check_json_file(const std::filesystem::path& path) {
    static const char* kScript =
        "import json,sys\n"
        "raw=open(sys.argv[1],'rb').read()\n"
        "try:\n"
        "    doc=json.loads(raw.decode('utf-8',errors='strict'))\n"
        "except Exception as e:\n"
        "    print('ERROR', e); sys.exit(1)\n"
        "print(json.dumps(doc,sort_keys=True,ensure_ascii=True))\n";
    const std::filesystem::path script = path.string() + ".check.py";
    if (FILE* f = std::fopen(script.c_str(), "w")) {
        std::fputs(kScript, f);
        std::fclose(f);
    }
    JsonCheck r;
    // 2>&1 captures Python's own tracebacks too, so they land in error.
    const std::string cmd = "/usr/bin/python3 '" + script.string() + "' '" + path.string() + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) {
        r.error = "cannot run /usr/bin/python3";
        return r;
    }
    char buf[4096];
    std::string out;
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int status = pclose(p);
    std::remove(script.c_str());
    // Drops the newline that print adds, so canonical is exactly the json.dumps text.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    r.ok = status == 0;
    (r.ok ? r.canonical : r.error) = out;
    return r;
}

}  // namespace toskavel_test
