#!/usr/bin/env python3
"""The dependency check on small trees: a clean tree passes, and each kind of
wrong edge fails it with its own message.

Every case is the base tree below with some files added or replaced; the
problems the check reports must be exactly the expected ones (each expected
text found in one problem line).

Usage: check_dependencies_tests.py   (run by CTest as dependency_check_selftest)
"""
import importlib.util
import os
import sys
import tempfile
import unittest
from unittest import mock

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("check_dependencies", os.path.join(HERE, "..", "check-dependencies.py"))
checker = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(checker)

# A tree the check passes: libraries linking down, each including what it may.
BASE = {
    "CMakeLists.txt": "add_subdirectory(framework)\n",
    "framework/CMakeLists.txt": "kinloom_subsystem(framework\n    LIBS Deps::sqlite3 user32)  # system libraries\n",
    "framework/KBase.h": "#pragma once\n#include <windows.h>\n#include <vector>\n",
    "framework/KBase.cpp": '#include "framework/KBase.h"\n#include "framework/detail/Inner.h"\n',
    "framework/detail/Inner.h": "#pragma once\n",
    "framework/tests/KBaseTests.cpp": '#include <gtest/gtest.h>\n#include "testsupport/Shot.h"\n'
                                      '#include "framework/detail/Inner.h"\n',
    "settings/CMakeLists.txt": "kinloom_subsystem(settings LIBS framework)\n",
    "settings/Fields.h": '#include "framework/KBase.h"\n',
    "shell/data/CMakeLists.txt": "kinloom_subsystem(shell_data LIBS framework settings)\n",
    "shell/data/Session.h": '#include "settings/Fields.h"\n',
    "textengine/CMakeLists.txt": "kinloom_subsystem(textengine LIBS framework settings TEST_LIBS shell_data)\n",
    "textengine/Text.h": '#include <framework/KBase.h>\n',
    "textengine/Text.cpp": '#include "textengine/Text.h"\n#include "detail/Private.h"\n'
                           'const int kRows[] = {\n#include "textengine/detail/Rows.inc"\n};\n',
    "textengine/detail/Private.h": "#pragma once\n",
    "textengine/detail/Rows.inc": "1, 2, 3,\n",
    "entry/CMakeLists.txt": "kinloom_subsystem(entry LIBS framework settings shell_data textengine)\n",
    "entry/Entry.h": '#include "textengine/Text.h"\n#include "shell/data/Session.h"\n',
    "entry/Entry.rc": '#include "framework/Framework.rc"\n',
    "scrivlet/CMakeLists.txt": "kinloom_subsystem(scrivlet LIBS framework textengine)\n",
    "scrivlet/Scrivlet.cpp": '#include "textengine/Text.h"\n',
    "shell/CMakeLists.txt": "add_subdirectory(data)\nkinloom_subsystem(shell LIBS entry shell_data)\n",
    "shell/Frame.cpp": '#include "entry/Entry.h"\n#include "shell/data/Session.h"\n',
    "testsupport/CMakeLists.txt": "add_library(kinloom_testsupport STATIC Shot.cpp)\n"
                                  "target_link_libraries(kinloom_testsupport PUBLIC kinloom_options Deps::png)\n",
    "testsupport/Shot.h": "#pragma once\n",
    "programs/Kinloom/CMakeLists.txt": "kinloom_program(Kinloom SOURCES Main.cpp LIBS shell entry framework)\n",
    "programs/Kinloom/Main.cpp": '#include "shell/Frame.h"\n#include "programs/Kinloom/App.h"\n',
    "programs/Kinloom/App.h": "#pragma once\n",
    "programs/Scrivlet/CMakeLists.txt": "kinloom_program(Scrivlet SOURCES Main.cpp LIBS scrivlet textengine)\n",
    "cmake/KinloomTargets.cmake": "function(kinloom_library name)\n"
                                  "    target_link_libraries(${name} PUBLIC ${A_LIBS})\nendfunction()\n",
    "docs/notes.md": "A folder without sources needs no place.\n",
}

SESSION_RULE = checker.Forbidden(r"\bSession::Current\(\)", "shell", "the frame hands the session down", False)

# (name, files added or replaced, expected problems, optional tables for check())
CASES = [
    ("the base tree is clean", {}, []),
    ("a quoted include upwards",
     {"framework/KUp.cpp": '#include "entry/Entry.h"\n'},
     ['framework/KUp.cpp:1: framework includes "entry/Entry.h": entry is not below framework']),
    ("an angle-bracket include upwards",
     {"settings/Up.cpp": "#include <vector>\n#include <entry/Entry.h>\n"},
     ["settings/Up.cpp:2: settings includes <entry/Entry.h>: entry is not below settings"]),
    ("an include relative to the file upwards",
     {"framework/KRel.cpp": '#include "../textengine/Text.h"\n'},
     ['framework/KRel.cpp:1: framework includes "../textengine/Text.h": textengine is not below framework']),
    ("an include of a header that is gone still names its library",
     {"settings/Gone.cpp": '#include "entry/Missing.h"\n'},
     ['settings/Gone.cpp:1: settings includes "entry/Missing.h": entry is not below settings']),
    ("an include inside an .inc fragment",
     {"framework/detail/Table.inc": '#include "textengine/Text.h"\n'},
     ['framework/detail/Table.inc:1: framework includes "textengine/Text.h": textengine is not below framework']),
    ("an .inc fragment of a higher library",
     {"settings/Rows.cpp": 'int rows[] = {\n#include "entry/Rows.inc"\n};\n', "entry/Rows.inc": "1,\n"},
     ['settings/Rows.cpp:2: settings includes "entry/Rows.inc": entry is not below settings']),
    ("a resource script including a higher library's",
     {"framework/Framework.rc": '#include "entry/Entry.rc"\n'},
     ['framework/Framework.rc:1: framework includes "entry/Entry.rc": entry is not below framework']),
    ("a library including a program's header",
     {"shell/Title.cpp": '#include "programs/Kinloom/App.h"\n'},
     ['shell/Title.cpp:1: includes "programs/Kinloom/App.h": no library includes anything under programs/']),
    ("test support outside test code",
     {"entry/Shots.cpp": '#include "testsupport/Shot.h"\n'},
     ['entry/Shots.cpp:1: entry includes "testsupport/Shot.h": testsupport is not below entry']),
    ("a side library including the open genealogy",
     {"scrivlet/Data.cpp": '#include "shell/data/Session.h"\n'},
     ['scrivlet/Data.cpp:1: scrivlet includes "shell/data/Session.h": shell/data is not among what scrivlet may use']),
    ("a detail/ header included by another library",
     {"entry/Peek.cpp": '#include "textengine/detail/Private.h"\n'},
     ['entry/Peek.cpp:1: includes "textengine/detail/Private.h": a detail/ header is private to textengine/']),
    ("a detail/ fragment included by a program",
     {"programs/Kinloom/Rows.cpp": '#include "textengine/detail/Rows.inc"\n'},
     ['programs/Kinloom/Rows.cpp:1: includes "textengine/detail/Rows.inc": a detail/ header is private to '
      'textengine/']),
    ("a detail/ header of a sub-library is private to it",
     {"viewer/CMakeLists.txt": "kinloom_subsystem(viewer LIBS framework)\n",
      "viewer/emf/detail/Holders.h": "#pragma once\n",
      "viewer/emf/Player.cpp": '#include "viewer/emf/detail/Holders.h"\n',
      "viewer/Pages.cpp": '#include "viewer/emf/detail/Holders.h"\n'},
     ['viewer/Pages.cpp:1: includes "viewer/emf/detail/Holders.h": a detail/ header is private to viewer/emf/']),
    ("a LIBS link upwards",
     {"settings/CMakeLists.txt": "kinloom_subsystem(settings LIBS framework entry)\n"},
     ["settings/CMakeLists.txt:1: settings links entry (settings, PUBLIC): entry is not below settings"]),
    ("a TEST_LIBS link upwards",
     {"settings/CMakeLists.txt": "kinloom_subsystem(settings LIBS framework\n    TEST_LIBS lineage_stub shell)\n"},
     ["settings/CMakeLists.txt:1: settings links shell (settings_tests, PRIVATE): shell is not below settings"]),
    ("a target_link_libraries line upwards",
     {"framework/tests/child/Child.cmake": "add_executable(crash_child WIN32 Child.cpp)\n"
                                           "target_link_libraries(crash_child PRIVATE kinloom_options entry)\n"},
     ["framework/tests/child/Child.cmake:2: framework links entry (crash_child, PRIVATE): "
      "entry is not below framework"]),
    ("a target_link_libraries line of a library's own target",
     {"settings/Extra.cmake": "# target_link_libraries(settings PUBLIC shell) is only a comment\n"
                              "target_link_libraries(settings\n    PUBLIC\n        shell)\n"},
     ["settings/Extra.cmake:2: settings links shell (settings, PUBLIC): shell is not below settings"]),
    ("a link inherited through a library's PUBLIC LIBS",
     {"scrivlet/CMakeLists.txt": "kinloom_subsystem(scrivlet LIBS framework entry)\n"},
     ["scrivlet/CMakeLists.txt:1: scrivlet links shell_data through a PUBLIC link (scrivlet -> entry -> shell_data): "
      "shell/data is not among what scrivlet may use",
      "programs/Scrivlet/CMakeLists.txt:1: programs/Scrivlet links shell_data through a PUBLIC link "
      "(Scrivlet -> scrivlet -> entry -> shell_data)"]),
    ("a link inherited through a PUBLIC target_link_libraries",
     {"textengine/Links.cmake": "target_link_libraries(textengine PUBLIC shell_data)\n"},
     ["scrivlet/CMakeLists.txt:1: scrivlet links shell_data through a PUBLIC link "
      "(scrivlet -> textengine -> shell_data)",
      "programs/Scrivlet/CMakeLists.txt:1: programs/Scrivlet links shell_data through a PUBLIC link "
      "(Scrivlet -> scrivlet -> textengine -> shell_data)"]),
    ("a PRIVATE link is not inherited",
     {"textengine/Links.cmake": "target_link_libraries(textengine PRIVATE shell_data)\n"}, []),
    ("a side program linking the open genealogy",
     {"programs/Scrivlet/CMakeLists.txt": "kinloom_program(Scrivlet SOURCES Main.cpp LIBS scrivlet shell_data)\n"},
     ["programs/Scrivlet/CMakeLists.txt:1: programs/Scrivlet links shell_data (Scrivlet, PRIVATE): "
      "shell/data is not among what programs/Scrivlet may use"]),
    ("a folder with sources in no table",
     {"plugins/Plugin.cpp": '#include "framework/KBase.h"\n'},
     ["plugins/: a folder with sources that tools/check-dependencies.py does not place"]),
    ("a folder with only a CMakeLists.txt in no table",
     {"extras/CMakeLists.txt": "kinloom_subsystem(extras LIBS framework)\n"},
     ["extras/: a folder with sources that tools/check-dependencies.py does not place"]),
    ("a symbol read below the layer that may read it",
     {"entry/Reads.cpp": "void F() { Session::Current().Reset(); }\n",
      "entry/tests/ReadsTests.cpp": "void G() { Session::Current().Reset(); }\n",
      "shell/FrameReads.cpp": "void H() { Session::Current().Reset(); }\n"},
     ["entry/Reads.cpp:1: entry names Session::Current(): the frame hands the session down"],
     {"forbidden": [SESSION_RULE]}),
    ("a symbol rule that holds test code too",
     {"entry/tests/ReadsTests.cpp": "void G() { Session::Current().Reset(); }\n",
      "scrivlet/Reads.cpp": "void S() { Session::Current(); }\n"},
     ["entry/tests/ReadsTests.cpp:1: entry names Session::Current()",
      "scrivlet/Reads.cpp:1: scrivlet names Session::Current()"],
     {"forbidden": [SESSION_RULE._replace(tests_too=True)]}),
    ("a known edge is let through",
     {"scrivlet/CMakeLists.txt": "kinloom_subsystem(scrivlet LIBS framework entry)\n"},
     [], {"known": {("scrivlet", "shell/data", "entry"): "kept for now",
                    ("programs/Scrivlet", "shell/data", "entry"): "kept"}}),
    ("a known edge lets no other path to the same library through",
     {"scrivlet/CMakeLists.txt": "kinloom_subsystem(scrivlet LIBS framework entry)\n",
      "textengine/Links.cmake": "target_link_libraries(textengine PUBLIC shell_data)\n"},
     ["(scrivlet -> entry -> textengine -> shell_data)", "(Scrivlet -> scrivlet -> entry -> textengine -> shell_data)"],
     {"known": {("scrivlet", "shell/data", "entry"): "kept for now",
                ("programs/Scrivlet", "shell/data", "entry"): "kept"}}),
    ("a known edge that is gone fails",
     {}, ["the known edge scrivlet -> shell/data (through entry) is gone"],
     {"known": {("scrivlet", "shell/data", "entry"): "kept for now"}}),
]


def write_tree(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


class DependencyCheckTests(unittest.TestCase):
    def test_cases(self):
        for case in CASES:
            name, files, expected = case[:3]
            tables = {"forbidden": [], "known": {}}
            tables.update(case[3] if len(case) > 3 else {})
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                write_tree(root, {**BASE, **files})
                problems, _ = checker.check(root, **tables)
                self.assertEqual(len(problems), len(expected), "\n".join(problems))
                left = list(problems)
                for text in expected:
                    match = next((p for p in left if text in p), None)
                    self.assertIsNotNone(match, f"{text!r} not among:\n" + "\n".join(problems))
                    left.remove(match)

    def test_the_tree_itself_passes_with_its_own_tables(self):
        root = os.path.normpath(os.path.join(HERE, "..", ".."))
        problems, libraries = checker.check(root)
        self.assertEqual(problems, [])
        self.assertGreater(libraries, 10)

    def test_the_command_fails_on_a_wrong_edge_and_passes_otherwise(self):
        with tempfile.TemporaryDirectory() as root, mock.patch.object(checker, "KNOWN", {}):
            write_tree(root, BASE)
            self.assertEqual(checker.main(root), 0)
            write_tree(root, {"framework/KUp.cpp": '#include "entry/Entry.h"\n'})
            self.assertEqual(checker.main(root), 1)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
