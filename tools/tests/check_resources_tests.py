#!/usr/bin/env python3
"""The resource check's reading of preprocessed scripts: which pairs of
resources collide in one program and which do not.

Usage: check_resources_tests.py   (run by CTest as resource_ids_selftest)
"""
import importlib.util
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("check_resources", os.path.join(HERE, "..", "check-resources.py"))
checker = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(checker)

DIALOG = '''{id} DIALOGEX 0, 0, 100, 50
STYLE 0x80000000L | 0x00C00000L
CAPTION "甲"
FONT 9, "宋体", 400, 0, 0x86
BEGIN
    DEFPUSHBUTTON "确定", 1, 10, 10, 40, 14
    CONTROL "", 2000, "SysTreeView32", 0x50010000, 0, 0, 10, 10
END
'''

# (name, preprocessed text, expected problems: texts each found in one problem line)
CASES = [
    ("one of each", '# 1 "a.rc"\n102 ICON "a.ico"\n102 BITMAP "a.bmp"\n' + DIALOG.format(id=102) +
     'STRINGTABLE\nBEGIN\n    102 "查找资料"\nEND\n102 MENU\nBEGIN\n POPUP "文件"\n BEGIN\n  MENUITEM "退出", 1\n END\nEND\n'
     '102 JPEG "a.jpg"\n102 GIF "a.gif"\n', []),
    ("two icons with one id in two scripts",
     '# 1 "shell/FrameArt.rc"\n\n102 ICON "shell/res/frame102.ico"\n# 14 "entry/Entry.rc"\n102 ICON "tool102.ico"\n',
     ["entry/Entry.rc:14: icon 102 is also defined at shell/FrameArt.rc:2"]),
    ("a DIALOG and a DIALOGEX with one id", DIALOG.format(id=111) + DIALOG.format(id=111).replace("DIALOGEX", "DIALOG"),
     ["dialog 111 is also defined at"]),
    ("two strings with one id in two tables",
     'STRINGTABLE\nBEGIN\n    57586 "甲"\n    57587, "乙" "丙"\nEND\nSTRINGTABLE\nBEGIN\n    57586 "丁"\nEND\n',
     ["string 57586 is also defined at"]),
    ("one id in two languages", 'LANGUAGE 4, 2\n225 BITMAP "a.bmp"\nLANGUAGE 9, 1\n225 BITMAP "b.bmp"\n', []),
    ("a type of its own twice", '103 EXEC "Scrivlet.exe"\n103 EXEC "Folivue.exe"\n', ["EXEC 103 is also defined at"]),
    ("a parenthesised id", '(100 + 2) ICON "a.ico"\n102 ICON "b.ico"\n', ["icon 102 is also defined at"]),
    ("accelerators and menus", '101 ACCELERATORS\nBEGIN\n "N", 40001, VIRTKEY, CONTROL\nEND\n'
     '101 ACCELERATORS DISCARDABLE\nBEGIN\nEND\n', ["accelerators 101 is also defined at"]),
    ("the C of a header is not read", '# 1 "windows.h"\ntypedef struct tagA { int a; } A;\ntypedef int B;\n'
     '# 3 "a.rc"\n1 ICON "a.ico"\n', []),
]


class ResourceCheckTests(unittest.TestCase):
    def test_cases(self):
        for name, text, expected in CASES:
            with self.subTest(name):
                problems = checker.collisions(checker.resources(text))
                self.assertEqual(len(problems), len(expected), "\n".join(problems))
                for want in expected:
                    self.assertTrue(any(want in p for p in problems), f"{want!r} not among:\n" + "\n".join(problems))

    def test_every_resource_of_a_script_is_read(self):
        text = '# 1 "a.rc"\n102 ICON "a.ico"\n' + DIALOG.format(id=111) + 'STRINGTABLE\nBEGIN\n 1 "a"\n 2 "b"\nEND\n'
        self.assertEqual([(r[0], r[1]) for r in checker.resources(text)], [(14, 102), (5, 111), ("string", 1),
                                                                          ("string", 2)])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
