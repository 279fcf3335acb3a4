// What a data root's army, hero, spell and item records and rules file
// held, as a save's record-digest section (15) keeps it, worked out
// independently of toskavel by /usr/bin/python3 (records_digest_model.py)
// with hashlib's SHA-256.
#pragma once

#include <string>
#include <vector>

namespace toskavel_test {

// The 160 bytes for the data root `root` with the rules file `rules` (""
// for none), leaving out the records a reader refuses (`refused`, paths as
// the folder spells them). Throws when Python cannot be run.
std::string record_digests_by_python(const std::string& root, const std::string& rules,
                                     const std::vector<std::string>& refused);

// The same for a data root written by toskavel-make-sample (whose one
// refused record is "army/Broken.arm") or a copy of it with records added.
std::string sample_record_digests(const std::string& root, const std::string& rules = "Default.rul");

}  // namespace toskavel_test
