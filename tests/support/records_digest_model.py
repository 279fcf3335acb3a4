# What a data root's records held, as a save's record-digest section keeps
# it, worked out without toskavel: for each of the army, hero, spell and
# item folders (letter case aside, subfolders included) the records in the
# order of their paths with ASCII letters in lower case, each as its stem
# (the file name so folded, without its extension, at most 15 bytes) and a
# zero byte, its size in 8 little-endian bytes and its bytes, into one
# SHA-256; then the SHA-256 of the rules file (32 zero bytes for none).
# Records a reader refuses are named after the rules path and left out.
# Prints the 160 bytes in hex.
import hashlib
import os
import sys

root, rules, refused = sys.argv[1], sys.argv[2], set(sys.argv[3:])
FOLD = {c: c + 32 for c in range(ord("A"), ord("Z") + 1)}
files = {}
for folder, _, names in os.walk(root):
    for name in names:
        rel = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
        files.setdefault(rel.translate(FOLD), []).append(rel)
out = b""
for kind, ext in (("army", ".arm"), ("hero", ".her"), ("spell", ".spl"), ("items", ".itm")):
    h = hashlib.sha256()
    for key in sorted(k for k in files if k.startswith(kind + "/") and k.endswith(ext)):
        rel = min(files[key])
        if rel in refused:
            continue
        name = key.rsplit("/", 1)[-1]
        stem = name[: name.rfind(".")].encode()[:15]
        with open(os.path.join(root, rel), "rb") as f:
            data = f.read()
        h.update(stem + b"\0" + len(data).to_bytes(8, "little") + data)
    out += h.digest()
if rules:
    with open(os.path.join(root, rules), "rb") as f:
        out += hashlib.sha256(f.read()).digest()
else:
    out += bytes(32)
sys.stdout.write(out.hex())
