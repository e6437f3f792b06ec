#!/usr/bin/env python3
"""The task and thread check on small trees it is handed, and on a copy of the program's own."""

import importlib.util
import shutil
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parent.parent / "task_starts.py"
spec = importlib.util.spec_from_file_location("task_starts", SCRIPT)
task_starts = importlib.util.module_from_spec(spec)
spec.loader.exec_module(task_starts)

LISTED = {("crates/a/src/own.cpp", "detach"): (1, "listed")}
OWN = {"crates/a/src/own.cpp": "void let_go(std::jthread& t) { t.detach(); }\n"}

CASES = [
    # (what, files, problems that name these paths, in order)
    ("the guarded forms and what starts nothing pass",
     {**OWN,
      "crates/b/src/fine.cpp":
          '#include <asio/co_spawn.hpp>\n'
          '// asio::co_spawn(io, task(), asio::detached) was here\n'
          'const char* said = "std::thread(run).detach()";\n'
          'kiln_tasks::spawn(io, "b task", task(), on_fault);\n'
          'auto t = kiln_tasks::start_thread("b thread", on_fault, [] {});\n'
          'std::jthread loop_;\nstd::vector<std::jthread> threads_;\n'
          'threads_.push_back(kiln_tasks::start_thread("b pool", on_fault, [] {}));\n'
          'threads_.emplace_back(kiln_tasks::start_thread("b pool", on_fault, [] {}));\n'
          'loop_ = std::jthread();\nconst auto n = std::thread::hardware_concurrency();\n'
          'const int big = 60\'000;\n'
          'std::jthread running(Place place, asio::io_context& context) {\n  return {};\n}\n'},
     []),
    ("each start of its own is named with its line",
     {**OWN,
      "crates/b/src/bad.cpp":
          "asio::co_spawn(io, task(), asio::detached);\n"
          "std::thread([] {}).detach();\n"
          "std::jthread worker(work, job);\n"
          "auto f = std::async(std::launch::async, read);\n"
          "pthread_create(&id, nullptr, entry, nullptr);\n"
          "auto p = std::make_unique<std::thread>(entry);\n"
          "worker.detach();\n"},
     [f"crates/b/src/bad.cpp:{line}:" for line in range(1, 8)]),
    ("a thread made in a container its header declares is seen",
     {**OWN,
      "crates/b/include/b/pool.hpp": "struct Pool {\n  std::vector<std::thread> threads;\n};\n",
      "crates/b/src/pool.cpp": '#include "b/pool.hpp"\n'
                               "void Pool::start() {\n  threads.emplace_back([] {});\n}\n",
      "crates/c/src/other.cpp": "void f(State& s) { s.threads.emplace_back(t); }\n"},
     ["crates/b/src/pool.cpp:3:"]),
    ("a second start in a listed file fails",
     {"crates/a/src/own.cpp": "void let_go(std::jthread& t) { t.detach(); }\n"
                              "void again(std::jthread& t) { t.detach(); }\n"},
     ["crates/a/src/own.cpp: 2 detach where 1 are listed"]),
    ("a listed start that is gone is named",
     {"crates/a/src/own.cpp": "void let_go(std::jthread& t) { t.join(); }\n"},
     ["crates/a/src/own.cpp: 0 detach where 1 are listed"]),
    ("tests, benchmarks and fuzz targets are left alone",
     {**OWN,
      "crates/b/tests/b_test.cpp": "std::thread([] {}).detach();\n",
      "bench/x_bench.cpp": "std::thread([] {}).detach();\n",
      "fuzz/x.cpp": "asio::co_spawn(io, task(), asio::detached);\n"},
     []),
]


def not_sources(folder, names):
    return [n for n in names
            if not (Path(folder, n).is_dir() or Path(n).suffix in task_starts.SUFFIXES)]


def write_tree(root: Path, files):
    (root / "kiln-libs").mkdir(exist_ok=True)
    for name, text in files.items():
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        (root / name).write_text(text)


class TaskStarts(unittest.TestCase):
    def test_small_trees(self):
        for what, files, expected in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as tmp:
                root = Path(tmp)
                write_tree(root, files)
                found = task_starts.problems(root, LISTED)
                astray = [line for want, line in zip(expected, found) if not line.startswith(want)]
                self.assertEqual((len(found), astray), (len(expected), []), found)

    def test_the_program_tree(self):
        self.assertEqual(task_starts.problems(SCRIPT.parent.parent), [])

    def test_a_task_planted_in_the_program_without_a_handler_fails(self):
        program = SCRIPT.parent.parent
        planted = "crates/engine/src/rt/runtime.cpp"
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp)
            for top in ("crates", "kiln-libs"):
                shutil.copytree(program / top, root / top, ignore=not_sources)
            self.assertEqual(task_starts.problems(root), [])
            text = (root / planted).read_text()
            lines = text.count("\n")
            (root / planted).write_text(
                text + "void lost(asio::io_context& io) {\n"
                       "  asio::co_spawn(io, jvr_engine::rt::sleep_for({}), asio::detached);\n}\n")
            self.assertEqual(task_starts.problems(root),
                             [f"{planted}:{lines + 2}: co_spawn outside kiln_tasks::spawn or "
                              "spawn_to"])


if __name__ == "__main__":
    unittest.main()
