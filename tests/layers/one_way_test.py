"""Dependencies point one way: no file under src/<layer>/ includes a header of a higher layer,
and no library of a layer links a library of a higher one."""
import os
import re
import sys
import unittest

ROOT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
SRC = os.path.join(ROOT, "src")

# core <- platform <- store <- catalog <- sidecar <- control <- mcp <- screen_state; the shell, the
# screens and the command line on top (the screens above the shell, which is handed the dispatcher
# as a function). screen_state holds each screen's window state, records of data the shell's state
# record holds, so they sit between the control plane and the shell.
LAYERS = ["core", "platform", "store", "catalog", "sidecar", "control", "mcp", "screen_state", "shell",
          "screens", "cli"]
RANK = {name: i for i, name in enumerate(LAYERS)}
# Build settings of the toolkit the window draws with: no code of ours, below every layer.
TOOLKIT = {"imgui"}
# Libraries not named orv_<folder>.
LIBRARY_LAYER = {"orv_catalog_core": "catalog", "orv_screen_models": "screens"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"(([^"/]+)/[^"]*)"', re.M)


def layer_of_header(path):
    return path.split("/", 1)[0]
LINK = re.compile(r"target_link_libraries\((\w+)([^)]*)\)")


def library_layer(name):
    if name in LIBRARY_LAYER:
        return LIBRARY_LAYER[name]
    return name[4:] if name.startswith("orv_") and name[4:] in RANK else None


def files_of(layer):
    for folder, _, names in os.walk(os.path.join(SRC, layer)):
        for name in sorted(names):
            yield os.path.join(folder, name)


class OneWay(unittest.TestCase):
    def test_every_folder_under_src_has_a_layer(self):
        folders = {e.name for e in os.scandir(SRC) if e.is_dir()}
        self.assertEqual(folders - set(LAYERS) - TOOLKIT, set())

    def test_no_file_includes_a_higher_layer(self):
        upward = []
        for layer in LAYERS:
            for path in files_of(layer):
                if not path.endswith((".cpp", ".hpp", ".h")):
                    continue
                own = layer_of_header(os.path.relpath(path, SRC).replace(os.sep, "/"))
                with open(path, encoding="utf-8") as f:
                    for m in INCLUDE.finditer(f.read()):
                        other = layer_of_header(m.group(1))
                        if other in RANK and RANK[other] > RANK[own]:
                            upward.append(f"{os.path.relpath(path, ROOT)}: {m.group(0).strip()}")
        self.assertEqual(upward, [])

    def test_no_library_links_a_higher_layer(self):
        upward = []
        for layer in LAYERS:
            for path in files_of(layer):
                if os.path.basename(path) != "CMakeLists.txt":
                    continue
                with open(path, encoding="utf-8") as f:
                    for m in LINK.finditer(f.read()):
                        owner = library_layer(m.group(1))
                        for dep in m.group(2).split():
                            other = library_layer(dep)
                            if owner and other and RANK[other] > RANK[owner]:
                                upward.append(f"{os.path.relpath(path, ROOT)}: {m.group(1)} links {dep}")
        self.assertEqual(upward, [])


if __name__ == "__main__":
    unittest.main()
