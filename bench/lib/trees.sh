# Sourced by the benches: the package contents they unpack.
#   make_small_tree <folder> <seed>   10,000 small text files in 100 folders, the same for the same seed
make_small_tree() {
  python3 - "$1" "$2" <<'PY'
import os, random, sys
root, rng = sys.argv[1], random.Random(int(sys.argv[2]))
words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz ") for _ in range(8)) for _ in range(64)]
for i in range(10000):
    folder = os.path.join(root, "d%02d" % (i // 1000), "s%02d" % (i // 100 % 10))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%05d.txt" % i), "wb") as f:
        f.write(b"".join(rng.choice(words) for _ in range(rng.randint(4, 400))))
PY
}
