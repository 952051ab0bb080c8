#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/ from the demo phone
and the test data. Run again when the demo phone or the readers' formats change:

    fuzz/seed-corpus.py build/bin/arranzoctl

Inputs that once crashed a reader live beside the seeds as crash-*, and are kept."""

import json
import plistlib
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

root = Path(__file__).resolve().parent.parent
corpus = root / "fuzz" / "corpus"
arranzoctl = sys.argv[1] if len(sys.argv) > 1 else str(root / "build" / "bin" / "arranzoctl")
fixtures, mini = root / "fixtures", root / "tests" / "data" / "fixture-mini"


def seed(target, name, data):
    folder = corpus / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / f"seed-{name}").write_bytes(data if isinstance(data, bytes) else data.encode())


def layouts():
    """Each sample layout in the three forms, as the product writes them."""
    out = {}
    with tempfile.TemporaryDirectory() as scratch:
        for name, source in [("demo", fixtures / "current_raw.json"), ("mini", mini / "current_raw.json"),
                             ("small", root / "tests" / "data" / "small-layout.json")]:
            for form in ("binary", "xml", "json"):
                target = Path(scratch) / f"{name}.{form}"
                subprocess.run([arranzoctl, "layout", "convert", str(source), str(target), "--format", form], check=True)
                out[(name, form)] = target.read_bytes()
    return out


def escaped(data):
    """One field of libFuzzer's FuzzedDataProvider.ConsumeRandomLengthString."""
    return data.replace(b"\\", b"\\\\") + b"\\ "


def daemon_frame(message, tag=1):
    body = plistlib.dumps(message, fmt=plistlib.FMT_XML)
    return struct.pack("<IIII", 16 + len(body), 1, 8, tag) + body


def frame(message, fmt=plistlib.FMT_XML):
    body = plistlib.dumps(message, fmt=fmt)
    return struct.pack(">I", len(body)) + body


def main():
    for folder in corpus.glob("*"):
        for old in folder.glob("seed-*"):
            old.unlink()
    forms = layouts()
    for (name, form), data in forms.items():
        for target in ({"binary": ["plist_binary", "icon_state_binary", "core_plist"],
                        "xml": ["plist_xml", "icon_state_xml", "core_plist"],
                        "json": ["plist_json", "icon_state_json"]}[form] + ["layout_file"]):
            seed(target, f"{name}-{form}", data)
    for name in ("itunes-lookup.json", "manual-groups.json"):
        seed("plist_json", f"fixture-{name}", (mini / name).read_bytes())
    seed("plist_binary", "types", plistlib.dumps(
        {"text": "é ☃ 𝄞", "int": -5, "big": 2**64 - 1, "real": 1.5, "yes": True, "when": plistlib.datetime.datetime(2025, 3, 9),
         "data": b"\x00\x01", "list": [1, [2, {"k": "v"}]]}, fmt=plistlib.FMT_BINARY))
    seed("plist_xml", "types", plistlib.dumps({"text": "a < b & c", "list": [1, 2.5, False], "data": b"xyz"}))

    for name, folder in (("demo", fixtures), ("mini", mini)):
        seed("itunes_lookup", name, (folder / "itunes-lookup.json").read_bytes())
        seed("manual_groups", name, (folder / "manual-groups.json").read_bytes())
    seed("itunes_lookup", "empty", '{"resultCount": 0, "results": []}')
    seed("genre_cache", "finance", '{"primaryName": "Finance", "genreIds": [6015]}')
    seed("genre_cache", "games", '{"primaryName": "Games", "genreIds": [6014, 7001, 7014]}')

    icons = sorted((fixtures / "icons").glob("*.png"))
    for icon in icons[:: max(1, len(icons) // 6)][:6] + sorted((mini / "icons").glob("*.png"))[:2]:
        seed("png_palette", icon.stem, icon.read_bytes())

    record = {"HostID": "5D0A8C7E-0000-4000-8000-000000000001", "SystemBUID": "9F1C0000-0000-4000-8000-000000000002",
              "HostCertificate": b"-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n",
              "HostPrivateKey": b"-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----\n", "EscrowBag": b"\x01" * 32}
    device = {"MessageType": "Attached", "DeviceID": 1,
              "Properties": {"ConnectionType": "USB", "DeviceID": 1, "SerialNumber": "00008110-0011223344556677"}}
    seed("core_daemon_frames", "list", daemon_frame({"DeviceList": [device, dict(device, Properties=dict(
        device["Properties"], ConnectionType="Network", NetworkAddress=b"\x10\x02" + b"\x00" * 14))]}, 0))
    seed("core_daemon_frames", "pair-then-connect", daemon_frame({"PairRecordData": plistlib.dumps(record)}) +
         daemon_frame({"MessageType": "Result", "Number": 0}))
    seed("core_daemon_frames", "refused", daemon_frame({"MessageType": "Result", "Number": 3}))

    seed("core_lockdown_frames", "session", frame({"Request": "StartSession", "EnableSessionSSL": True, "SessionID": "S"}) +
         frame({"Request": "GetValue", "Key": "DeviceName", "Value": "Arranzo Demo iPhone"}) +
         frame({"Request": "StartService", "Service": "com.apple.springboardservices", "Port": 49152}))
    seed("core_lockdown_frames", "locked", frame({"Request": "StartSession", "Error": "PasswordProtected"}))

    seed("core_service_frames", "layout", frame(plistlib.loads(forms[("mini", "binary")]), plistlib.FMT_BINARY))
    seed("core_service_frames", "icon", frame({"pngData": (mini / "icons" / "com.example.mail.png").read_bytes()}))
    seed("core_service_frames", "error", frame({"error": "unknown command"}))
    installed = json.loads((fixtures / "installed-apps.json").read_text())["apps"]
    entries = [{"CFBundleIdentifier": a["bundleId"], "CFBundleDisplayName": a["name"], "CFBundleShortVersionString": a["version"],
                "ApplicationType": "System" if a["system"] else "User"} | ({"SBAppTags": ["hidden"]} if a.get("hidden") else {})
               for a in installed]
    seed("core_install_frames", "browse", b"".join(
        frame({"Status": "BrowsingApplications", "CurrentIndex": i, "CurrentAmount": len(entries[i:i + 20]),
               "Total": len(entries), "CurrentList": entries[i:i + 20]}) for i in range(0, len(entries), 20)) +
         frame({"Status": "Complete"}))
    seed("core_install_frames", "error", frame({"Error": "APIInternalError", "ErrorDescription": "Browse failed"}))

    for name, folder in (("demo", fixtures), ("mini", mini)):
        installed = folder / "installed-apps.json"
        seed("fixture_directory", name, escaped((folder / "manual-groups.json").read_bytes()) +
             escaped((folder / "icons" / "com.example.mail.png").read_bytes() if name == "mini" else icons[0].read_bytes()) +
             escaped(installed.read_bytes() if installed.exists() else b"") +
             (folder / "current_raw.json").read_bytes())
    for name in ("demo", "small"):
        seed("backup_load", name, escaped(b"2025-03-09T14-05-27.318") + forms[(name, "binary")])
    seed("backup_load", "renamed", escaped(b"my layout") + forms[("mini", "xml")])


if __name__ == "__main__":
    main()
