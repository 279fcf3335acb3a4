# Names as messages should show them, decided by Python: its own strict UTF-8
# decoder says which bytes form characters, and the Unicode database says
# which characters are controls (category Cc: U+0000..U+001F, U+007F..U+009F).
# Reads one name per line in hex from the file named by its argument and
# writes, per line, the name as shown, in hex.
import sys
import unicodedata

NAMED = {"\n": b"\\n", "\r": b"\\r", "\t": b"\\t"}


def hex_escapes(data):
    return b"".join(b"\\x%02x" % b for b in data)


def shown(raw):
    out = []
    for ch in raw.decode("utf-8", errors="surrogateescape"):
        code = ord(ch)
        if 0xDC80 <= code <= 0xDCFF:  # a byte that belongs to no character
            byte = bytes([code - 0xDC00])
            out.append(hex_escapes(byte) if code - 0xDC00 < 0xA0 else byte)
        elif unicodedata.category(ch) == "Cc":
            out.append(NAMED.get(ch) or hex_escapes(ch.encode("utf-8")))
        else:
            out.append(ch.encode("utf-8"))
    return b"".join(out)


for line in open(sys.argv[1]):
    sys.stdout.write(shown(bytes.fromhex(line.strip())).hex() + "\n")
