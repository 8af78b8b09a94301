#!/usr/bin/env python3
"""The include-rule check on small trees: a clean one passes, and each planted violation fails
with its file and line. Run by ctest as `check_includes_test.py <path of scripts/check-includes>`."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None

# A tree that uses every allowance the layering makes, so a rule that became too strict shows
# here as a failing clean run.
CLEAN = {
    "engine/core/math.h": "#pragma once\n#include <glm/glm.hpp>\n#include <vector>\n",
    "engine/core/value.h": '#pragma once\n#include "engine/core/math.h"\n',
    "engine/core/device_runtime.h": '#pragma once\n#include "engine/core/value.h"\n',
    "engine/core/scene.cpp": '#include "engine/core/device_runtime.h"\n#include <nlohmann/json.hpp>\n',
    "engine/prefs/store.cpp": '#include "engine/core/value.h"\n#include <sqlite3.h>\n',
    "engine/physics/world.cpp": '#include "engine/prefs/store.h"\n#include <btBulletDynamicsCommon.h>\n',
    "engine/nav/agent.cpp": '#include "engine/physics/world.h"\n#include "engine/core/scene.h"\n#include <DetourCrowd.h>\n',
    "engine/ui/canvas.cpp": '#include "engine/input/touch.h"\n#include "engine/prefs/store.h"\n#include <imgui.h>\n',
    "engine/net/client.cpp": '#include "netservice/protocol/wire.h"\n#include "netservice/transport/link.h"\n',
    "netservice/protocol/wire.cpp": '#include "engine/core/value.h"\n#include <msgpack.hpp>\n',
    "netservice/transport/enet.cpp": '#include "netservice/protocol/wire.h"\n#include <enet/enet.h>\n',
    "netservice/service/service.cpp": '#include "netservice/transport/link.h"\n#include "engine/core/math.h"\n',
    "game/foundation/pool.cpp": '#include "engine/net/client.h"\n#include "game/foundation/pool.h"\n',
    "game/hud/hud.cpp": '#include "game/foundation/pool.h"\n#include "game/match/match.h"\n#include "engine/ui/canvas.h"\n',
    "content/scenes.cpp": '#include "game/hud/hud.h"\n#include "engine/nav/agent.h"\n',
    "sim/harness.cpp": '#include "engine/net/client.h"\n#include "netservice/service/service.h"\n',
    "apps/sim/main.cpp": '#include "sim/harness.h"\n#include "content/scenes.h"\n#include <CLI/CLI.hpp>\n#include <nlohmann/json.hpp>\n',
    "tests/engine/core/scene_test.cpp": ('#include "engine/core/device_runtime.h"\n#include "scene_fixture.h"\n'
                                         '#include <gtest/gtest.h>\n#include <sqlite3.h>\n'),
    "bench/pool_bench.cpp": '#include "game/foundation/pool.h"\n#include <benchmark/benchmark.h>\n',
}

# (file planted into the clean tree, its text, the line at fault, words the report must carry)
PLANTED = [
    ("engine/core/object.cpp", '#include <vector>\n#include "engine/physics/world.h"\n', 2,
     "engine/physics does not stand below engine/core"),
    ("engine/render/camera.cpp", '#include "game/foundation/pool.h"\n', 1, "game/foundation"),
    ("engine/audio/mixer.cpp", '#include "netservice/protocol/wire.h"\n', 1, "netservice/protocol"),
    ("engine/anim/clip.cpp", '#include "apps/sim/main.h"\n', 1, "apps"),
    ("engine/nav/mesh.cpp", '#include "engine/core/device_runtime.h"\n', 1, "private to engine/core"),
    ("engine/input/touch.cpp", '#include "engine/ui/canvas.h"\n', 1, "engine/ui"),
    ("game/foundation/gui.cpp", '// gui\n\n#include "game/hud/sound.h"\n', 3, "game/hud"),
    ("game/match/match.cpp", '#include "netservice/transport/link.h"\n', 1, "netservice/transport"),
    ("game/cars/car.cpp", '#include <btBulletDynamicsCommon.h>\n', 1, "Bullet"),
    ("game/hud/text.cpp", '#include "imgui.h"\n', 1, "Dear ImGui"),
    ("netservice/protocol/codec.cpp", '#include "engine/core/scene.h"\n', 1, "may include only"),
    ("netservice/service/room.cpp", '#include "engine/net/client.h"\n', 1, "engine/net"),
    ("netservice/transport/inproc.cpp", '#include "sim/harness.h"\n', 1, "sim"),
    ("engine/prefs/json.cpp", '#include <spdlog/spdlog.h>\n', 1, "spdlog"),
    ("sim/trace.cpp", '#include "game/foundation/pool.h"\n', 1, "game/foundation"),
    ("content/app.cpp", '#include "sim/harness.h"\n', 1, "sim"),
    ("engine/sound/voice.cpp", '#include <vector>\n', 1, "no place in the include layering"),
]


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


def run_check(root):
    done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True, check=False)
    return done.returncode, done.stdout + done.stderr


class CheckIncludesTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, CLEAN)
            code, out = run_check(root)
            self.assertEqual(code, 0, out)
            self.assertIn("no violation", out)

    def test_each_planted_violation_fails_with_its_file_and_line(self):
        for path, text, line, words in PLANTED:
            with self.subTest(path=path), tempfile.TemporaryDirectory() as root:
                write_tree(root, CLEAN)
                write_tree(root, {path: text})
                code, out = run_check(root)
                self.assertEqual(code, 1, out)
                reports = [l for l in out.splitlines() if l.startswith(path + ":")]
                self.assertEqual(len(reports), 1, out)
                self.assertTrue(reports[0].startswith(f"{path}:{line}: "), out)
                self.assertIn(words, reports[0])
                # Only the planted file is reported: the rest of the tree stays clean.
                self.assertEqual([l for l in out.splitlines() if ": " in l and not l.startswith("check-includes")],
                                 reports, out)

    def test_every_violation_is_listed_not_only_the_first(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, CLEAN)
            write_tree(root, {"engine/core/a.cpp": '#include "game/x/y.h"\n#include <imgui.h>\n',
                              "game/foundation/b.cpp": '#include "game/hud/c.h"\n'})
            code, out = run_check(root)
            self.assertEqual(code, 1, out)
            self.assertIn("engine/core/a.cpp:1: ", out)
            self.assertIn("engine/core/a.cpp:2: ", out)
            self.assertIn("game/foundation/b.cpp:1: ", out)
            self.assertIn("3 violation(s)", out)


if __name__ == "__main__":
    SCRIPT = sys.argv.pop(1)
    unittest.main()
