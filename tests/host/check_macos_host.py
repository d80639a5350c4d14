#!/usr/bin/env python3
"""Checks the macOS host's files, which this machine cannot build: the property list and both
entitlement files parse and hold what the sandboxed program needs, and the macOS host registers
the platform plug-ins through the very list the Linux host uses."""
import plistlib
import re
import sys
import unittest
from pathlib import Path

ROOT = Path(sys.argv.pop(1) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
RUNNER = ROOT / "macos" / "Runner"

NEEDED = [
    "com.apple.security.app-sandbox",
    "com.apple.security.device.camera",
    "com.apple.security.device.microphone",
    "com.apple.security.network.client",
    "com.apple.security.files.user-selected.read-only",
]
DEBUG_ONLY = [
    "com.apple.security.cs.allow-jit",
    "com.apple.security.get-task-allow",
    "com.apple.security.network.server",
]


def load(name):
    with open(RUNNER / name, "rb") as f:
        return plistlib.load(f)


class MacHostFiles(unittest.TestCase):
    def test_property_list(self):
        info = load("Info.plist")
        self.assertEqual(info["CFBundleExecutable"], "tolvix2")
        self.assertEqual(info["LSMinimumSystemVersion"], "10.15")
        self.assertEqual(info["NSMainNibFile"], "MainMenu")
        self.assertEqual(info["NSPrincipalClass"], "NSApplication")
        # Without these texts the system ends the process at the first camera or microphone use.
        for key in ("NSCameraUsageDescription", "NSMicrophoneUsageDescription"):
            self.assertTrue(info[key].strip(), key)
        self.assertTrue((RUNNER / "Base.lproj" / "MainMenu.xib").is_file())

    def test_entitlements(self):
        release = load("Release.entitlements")
        debug = load("DebugProfile.entitlements")
        self.assertEqual(sorted(release), sorted(NEEDED))
        self.assertEqual(sorted(debug), sorted(NEEDED + DEBUG_ONLY))
        for entitlements in (release, debug):
            self.assertTrue(all(value is True for value in entitlements.values()))

    def test_one_plugin_list_for_both_hosts(self):
        registrant = "platform_plugins.cpp"
        self.assertIn(registrant, (ROOT / "host" / "CMakeLists.txt").read_text())
        self.assertIn("${host_shared}/" + registrant, (ROOT / "macos" / "CMakeLists.txt").read_text())
        mac = (RUNNER / "GeneratedPluginRegistrant.mm").read_text()
        self.assertRegex(mac, r"\bregisterPlatformPlugins\(\);")
        # The macOS side registers nothing of its own.
        self.assertNotIn("provide<", mac)
        self.assertIn("RegisterGeneratedPlugins(engineViewController)", (RUNNER / "MainWindow.mm").read_text())
        linux = (ROOT / "host" / "main.cpp").read_text()
        self.assertRegex(linux, r"\bregisterPlatformPlugins\(\);")
        self.assertNotIn("provide<", linux)


if __name__ == "__main__":
    unittest.main(verbosity=2)
