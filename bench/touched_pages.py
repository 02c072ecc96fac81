#!/usr/bin/env python3
"""Which pages of the executable a `--mcp` server holds resident, by section, after a workload.

    bench/touched_pages.py BINARY [BINARY ...] [--notes N] [--cold]

For each binary (in a fresh data folder, the classifier pointed at a closed port): the
`initialize` answer and the 50 routing and search calls of scripts/startup-times, then the peak
and current resident memory from /proc/PID/status (private and file-backed), and the resident
pages of the executable's own mappings from /proc/PID/pagemap, attributed to the ELF sections
they hold. With --notes N the data folder's workspace first gets N notes of about 1 KB (a
`brain_search` and a `brain_read` join the workload). Run by hand; Linux builds only.

The resident share of a section depends on how the file's pages sit in the page cache, not only
on what the program reads: a fault maps the whole cached block around the page it needs. Right
after a link or a copy the file is cached in large blocks, and whole arrays show as resident for
a few reads in each. With --cold each binary's cached pages are dropped before its run, so they
come in through the program's own faults and figures of two builds compare.
"""
import json, os, random, struct, subprocess, sys, tempfile

TASKS = [
    "review this diff for a credential leak, then run the tests",
    "make the checkout page fast and reduce latency",
    "refactor the database migration and add regression tests",
    "research the evidence and draft a brief with citations",
    "design a calm settings screen with clear hierarchy",
]
PAGE = os.sysconf("SC_PAGE_SIZE")


def rpc(i, method, params):
    return (json.dumps({"jsonrpc": "2.0", "id": i, "method": method, "params": params}) + "\n").encode()


def call(i, name, args):
    return rpc(i, "tools/call", {"name": name, "arguments": args})


def env_for(home):
    return dict(os.environ, ORVELANT_HOME=home, ORVELANT_OVIX_URL="http://127.0.0.1:9")


def grow_workspace(binary, home, notes):
    subprocess.run([binary, "--mcp"], input=rpc(0, "initialize", {}), env=env_for(home), capture_output=True, check=True)
    path = os.path.join(home, "workspace.json")
    with open(path, encoding="utf-8") as f:
        ws = json.load(f)
    template = ws["notes"][0]
    words = ["ledger", "cache", "graph", "über", "café", "—", "route", "signal", "noise", "verify", "claim"]
    rng = random.Random(1)
    for i in range(notes):
        body = []
        while sum(len(w) + 1 for w in body) < 1050:
            body.append(f"[[Note {rng.randrange(notes)}]]" if rng.randrange(40) == 0 else rng.choice(words))
        note = dict(template, id=f"note_g{i}", title=f"Note {i}", body=" ".join(body), tags=[f"t{rng.randrange(7)}"])
        ws["notes"].append(note)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(ws, f, ensure_ascii=False, indent=2)
    return os.path.getsize(path)


def sections(binary):
    """The sections the program loads: name, address, file offset, size."""
    out = []
    for line in subprocess.run(["readelf", "-S", "-W", binary], capture_output=True, text=True, check=True).stdout.splitlines():
        parts = line.replace("[ ", "[").split()
        if len(parts) > 7 and parts[0].startswith("[") and parts[1].startswith(".") and parts[2] != "NOBITS":
            address, offset, size = (int(x, 16) for x in parts[3:6])
            if address and size:
                out.append((parts[1], address, offset, size))
    return out


def symbol_regions(binary, section):
    """The read-only data section cut at each symbol's address (embedded data has labels, not
    sizes): (first file offset, end, name) for every piece."""
    name, address, offset, size = section
    starts = {}
    for line in subprocess.run(["nm", "-C", "--defined-only", binary], capture_output=True, text=True, check=True).stdout.splitlines():
        parts = line.split(maxsplit=2)
        if len(parts) == 3:
            a = int(parts[0], 16)
            if address <= a < address + size:
                starts.setdefault(a, parts[2])
    cuts = sorted(starts) + [address + size]
    if not cuts or cuts[0] != address:
        starts[address] = "(start of " + name + ")"
        cuts = [address] + cuts
    return [(a - address + offset, b - address + offset, starts[a]) for a, b in zip(cuts, cuts[1:])]


def resident_file_pages(pid, binary):
    """File offsets (page numbers) of the binary's mapped pages that are resident."""
    real = os.path.realpath(binary)
    pages = set()
    with open(f"/proc/{pid}/maps") as maps, open(f"/proc/{pid}/pagemap", "rb") as pagemap:
        for row in maps:
            fields = row.split()
            if len(fields) < 6 or os.path.realpath(fields[5]) != real:
                continue
            lo, hi = (int(x, 16) for x in fields[0].split("-"))
            offset = int(fields[2], 16)
            n = (hi - lo) // PAGE
            pagemap.seek(lo // PAGE * 8)
            entries = struct.unpack(f"{n}Q", pagemap.read(n * 8))
            for k, e in enumerate(entries):
                if e >> 63:  # present
                    pages.add(offset // PAGE + k)
    return pages


def status(pid):
    out = {}
    with open(f"/proc/{pid}/status") as f:
        for row in f:
            key, _, value = row.partition(":")
            if key in ("VmHWM", "VmRSS", "RssAnon", "RssFile", "RssShmem"):
                out[key] = int(value.split()[0]) / 1024.0
    return out


def drop_cached_pages(binary):
    os.sync()
    fd = os.open(binary, os.O_RDONLY)
    try:
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)


def measure(binary, notes, cold=False):
    home = tempfile.mkdtemp(prefix="orv-pages-")
    size = grow_workspace(binary, home, notes) if notes else 0
    if cold:
        drop_cached_pages(binary)
    p = subprocess.Popen([binary, "--mcp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env_for(home))

    def ask(line):
        p.stdin.write(line)
        p.stdin.flush()
        return p.stdout.readline()

    ask(rpc(1, "initialize", {}))
    for k in range(50):
        task = TASKS[k % len(TASKS)]
        if k % 2:
            ask(call(10 + k, "search_skills", {"query": task, "limit": 20}))
        else:
            ask(call(10 + k, "route_task", {"task": task, "install": False}))
    if notes:
        ask(call(100, "brain_search", {"query": "ledger café"}))
        ask(call(101, "brain_read", {"id": "note_g7"}))
    st = status(p.pid)
    pages = resident_file_pages(p.pid, binary)
    p.stdin.close()
    p.wait()
    def resident_in(lo, hi):
        return sum(1 for q in range(lo // PAGE, (hi - 1) // PAGE + 1) if q in pages) * PAGE / 2**20

    by_section, pieces = {}, []
    for section in sections(binary):
        name, _, off, length = section
        by_section[name] = (resident_in(off, off + length), length / 2**20)
        if name == ".rodata":
            pieces = sorted(((resident_in(lo, hi), (hi - lo) / 2**20, sym) for lo, hi, sym in symbol_regions(binary, section)
                             if hi - lo >= PAGE), reverse=True)[:12]
    return size, st, len(pages) * PAGE / 2**20, by_section, pieces, image_parts(binary, resident_in)


IMAGE_SECTIONS = ["arena", "cells", "lists", "families", "packs", "presets", "id slots", "term slots", "terms",
                  "doc freq", "salience", "cell begin", "cell terms", "cell masks", "term begin", "postings",
                  "name order", "name rank", "categories", "category cells", "code points"]


def image_parts(binary, resident_in):
    """The catalogue image's sections (its header gives their offsets) with their resident share."""
    found = [line.split() for line in subprocess.run(["nm", binary], capture_output=True, text=True).stdout.splitlines()
             if line.endswith(" orv_catalogue_image_begin") or line.endswith(" orv_catalogue_image_end")]
    if len(found) != 2:
        return []
    addr = {name: int(a, 16) for a, _, name in found}
    rodata = [s for s in sections(binary) if s[1] <= addr["orv_catalogue_image_begin"] < s[1] + s[3]][0]
    begin = addr["orv_catalogue_image_begin"] - rodata[1] + rodata[2]
    end = addr["orv_catalogue_image_end"] - rodata[1] + rodata[2]
    with open(binary, "rb") as f:
        f.seek(begin)
        header = f.read(16 + 16 * len(IMAGE_SECTIONS))
    if header[:8] != b"ORVCATIM":
        return []
    offsets = [struct.unpack_from("<Q", header, 16 + 16 * k)[0] for k in range(len(IMAGE_SECTIONS))]
    order = sorted(range(len(offsets)), key=lambda k: offsets[k])
    parts = []
    for i, k in enumerate(order):
        lo = begin + offsets[k]
        hi = begin + offsets[order[i + 1]] if i + 1 < len(order) else end
        if hi > lo:
            parts.append((resident_in(lo, hi), (hi - lo) / 2**20, IMAGE_SECTIONS[k]))
    return sorted(parts, reverse=True)


def main():
    args = sys.argv[1:]
    notes = 0
    if "--notes" in args:
        i = args.index("--notes")
        notes = int(args[i + 1])
        del args[i:i + 2]
    cold = "--cold" in args
    args = [a for a in args if a != "--cold"]
    if not args:
        print(__doc__)
        return 2
    for binary in args:
        size, st, resident, by_section, pieces, image = measure(binary, notes, cold)
        print(f"{binary}  ({os.path.getsize(binary) / 2**20:.1f} MB on disk)")
        if notes:
            print(f"  workspace.json with {notes} more notes: {size / 2**20:.1f} MB")
        print("  peak RSS {VmHWM:.1f} MB; now {VmRSS:.1f} MB: private {RssAnon:.1f}, file-backed {RssFile:.1f}".format(**st))
        print(f"  resident pages of the executable: {resident:.1f} MB")
        for name, (hit, length) in sorted(by_section.items(), key=lambda kv: -kv[1][0]):
            if hit >= 0.01:
                print(f"    {name:28} {hit:7.2f} of {length:7.2f} MB")
        print("  the read-only data's largest resident pieces:")
        for hit, length, sym in pieces:
            if hit >= 0.01:
                print(f"    {sym[:60]:60} {hit:7.2f} of {length:7.2f} MB")
        if image:
            print("  the catalogue image's sections:")
            for hit, length, part in image:
                print(f"    {part:28} {hit:7.2f} of {length:7.2f} MB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
