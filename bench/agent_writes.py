#!/usr/bin/env python3
"""An agent's "look, then write" on a big brain: `brain_write` right after a read-only call and
right after another write, beside the durable-replace floor, and the server's memory.

    python3 bench/agent_writes.py BINARY [--vs BASELINE] [--notes 500,5000,20000,50000]
                                  [--rounds 9] [--cores 2,3]

For every size the workspace of bench/big_brain.py (notes of about 1.3 KB with three links) is
written into one data folder per program; the file size printed is that of the server's own save. Each program runs as one `--mcp` server, it and this
script pinned to the same cores, and the rounds interleave them: per round and program, a
`brain_search` then a timed `brain_write` (after a read), a second timed `brain_write` (after a
write), and a durable replace of a file of the same size (write, flush, rename, flush of the
folder), done here by hand. Prints medians in ms, of wall time and of CPU time (the server's, from
/proc/PID/schedstat; the floor's, this thread's), and the ratios to the floor; with --vs, the ratio
of the program to the baseline, pair by pair. On a busy machine the CPU figures are the steadier. After the rounds, a `brain_graph` and a read
of orvelant://brain; the server's peak resident memory (VmHWM) and private memory (RssAnon) are
read before and after those two.
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from big_brain import status_kb, write_workspace  # noqa: E402


class Server:
    def __init__(self, binary, home, cores):
        env = dict(os.environ, ORVELANT_HOME=home, ORVELANT_OVIX_URL="http://127.0.0.1:9")
        env.pop("WENDIMOOR_HOME", None)
        self.home = home
        self.proc = subprocess.Popen(["taskset", "-c", cores, binary, "--mcp"], env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.next_id = 0
        self.request("initialize", {"protocolVersion": "2024-11-05", "capabilities": {},
                                    "clientInfo": {"name": "bench", "version": "1"}})

    def request(self, method, params):
        self.next_id += 1
        line = json.dumps({"jsonrpc": "2.0", "id": self.next_id, "method": method, "params": params}) + "\n"
        self.proc.stdin.write(line.encode())
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline()
        if not answer:
            raise RuntimeError("the server ended")
        return answer

    def cpu_ns(self):
        with open(f"/proc/{self.proc.pid}/schedstat") as f:
            return int(f.read().split()[0])

    def timed_call(self, name, args):
        """The call's wall time and the server's CPU time for it, in ms, and the answer."""
        c, t = self.cpu_ns(), time.perf_counter()
        answer = self.request("tools/call", {"name": name, "arguments": args})
        ms = (time.perf_counter() - t) * 1000
        cpu = (self.cpu_ns() - c) / 1e6
        if json.loads(answer)["result"]["isError"]:
            raise RuntimeError(f"{name} failed: {answer[:200]}")
        return (ms, cpu), answer

    def memory_mb(self):
        return status_kb(self.proc.pid, "VmHWM") / 1024, status_kb(self.proc.pid, "RssAnon") / 1024

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=60)


def durable_replace_ms(folder, data):
    """Wall and CPU time of the replace, in ms."""
    tmp, target = os.path.join(folder, "floor.tmp"), os.path.join(folder, "floor.json")
    c, t = time.thread_time(), time.perf_counter()
    fd = os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    view = memoryview(data)
    while view:
        view = view[os.write(fd, view):]
    os.fsync(fd)
    os.close(fd)
    os.rename(tmp, target)
    dfd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    os.fsync(dfd)
    os.close(dfd)
    return (time.perf_counter() - t) * 1000, (time.thread_time() - c) * 1000


def measure(programs, n, rounds, cores):
    root = tempfile.mkdtemp(prefix="orv-agent-writes-")
    try:
        first = os.path.join(root, "p0")
        os.makedirs(first)
        file_bytes = write_workspace(first, n)
        servers = []
        for k, binary in enumerate(programs):
            home = os.path.join(root, f"p{k}")
            if k:
                shutil.copytree(first, home)
            servers.append(Server(binary, home, cores))
        floor_bytes = os.urandom(1024) * (file_bytes // 1024 + 1)
        figures = [{"read": [], "write": [], "floor": []} for _ in programs]
        for s in servers:  # the first call reads the file; one write settles the saver's memory
            s.timed_call("brain_search", {"query": "ledger", "limit": 5})
            s.timed_call("brain_write", {"title": "Bench warm", "body": "warm up"})
        for r in range(rounds):
            for s, f in zip(servers, figures):
                s.timed_call("brain_search", {"query": "harbour lantern", "limit": 5})
                f["read"].append(s.timed_call("brain_write", {"title": "Bench a", "body": f"after a read, round {r}"})[0])
                f["write"].append(s.timed_call("brain_write", {"title": "Bench b", "body": f"after a write, round {r}"})[0])
                f["floor"].append(durable_replace_ms(s.home, floor_bytes))
        saved_bytes = os.path.getsize(os.path.join(servers[0].home, "workspace.json"))  # as the server writes it
        memory = []
        for s in servers:
            before = s.memory_mb()
            graph = len(s.timed_call("brain_graph", {})[1])
            brain = len(s.request("resources/read", {"uri": "orvelant://brain"}))
            memory.append((before, s.memory_mb(), graph, brain))
            s.close()
        return saved_bytes, figures, memory
    finally:
        shutil.rmtree(root, ignore_errors=True)


def main():
    args = sys.argv[1:]
    if not args or args[0].startswith("-"):
        sys.exit(__doc__)
    programs = [os.path.abspath(args[0])]
    sizes, rounds, cores = [500, 5000, 20000, 50000], 9, "2,3"
    rest = args[1:]
    while rest:
        opt, value = rest[0], rest[1]
        if opt == "--vs":
            programs.append(os.path.abspath(value))
        elif opt == "--notes":
            sizes = [int(v) for v in value.split(",")]
        elif opt == "--rounds":
            rounds = int(value)
        elif opt == "--cores":
            cores = value
        rest = rest[2:]
    os.sched_setaffinity(0, {int(c) for c in cores.split(",")})
    names = ["program", "baseline"][:len(programs)]
    print(f"pinned to cores {cores}; {rounds} rounds, interleaved; medians in ms", flush=True)
    for n in sizes:
        file_bytes, figures, memory = measure(programs, n, rounds, cores)
        print(f"{n} notes, file {file_bytes / 1e6:.1f} MB", flush=True)
        for name, f, (before, after, graph, brain) in zip(names, figures, memory):
            for kind, at in (("wall", 0), ("cpu", 1)):
                read, write, floor = (statistics.median(v[at] for v in f[k]) for k in ("read", "write", "floor"))
                ratio = statistics.median(a[at] / b[at] for a, b in zip(f["read"], f["write"]))
                print(f"  {name:8} {kind:4} write after a read {read:8.1f} ({read / floor:5.2f}x floor)  after a write "
                      f"{write:8.1f} ({write / floor:5.2f}x floor)  floor {floor:7.1f}  read/write {ratio:4.2f}", flush=True)
            print(f"  {name:8} memory after the writes: peak {before[0]:6.1f} MB private {before[1]:6.1f} MB; after "
                  f"brain_graph ({graph / 1e6:.1f} MB line) and orvelant://brain ({brain / 1e6:.1f} MB line): peak "
                  f"{after[0]:6.1f} MB private {after[1]:6.1f} MB; 3x file + 40 MB = {3 * file_bytes / 1e6 + 40:.0f} MB",
                  flush=True)
        if len(programs) == 2:
            for key, label in (("read", "after a read"), ("write", "after a write")):
                wall, cpu = (statistics.median(a[at] / b[at] for a, b in zip(figures[0][key], figures[1][key]))
                             for at in (0, 1))
                print(f"  program / baseline, write {label}: wall {wall:4.2f}, cpu {cpu:4.2f}", flush=True)


if __name__ == "__main__":
    main()
