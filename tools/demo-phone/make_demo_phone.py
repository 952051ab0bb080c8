#!/usr/bin/env python3
"""Writes the demo phone: a fixture directory that stands in for a cluttered iPhone.

    tools/demo-phone/make_demo_phone.py [OUT_DIR]     (default: fixtures/ of the repository)

Writes current_raw.json, installed-apps.json, itunes-lookup.json, manual-groups.json and
icons/<bundle id>.png.
Deterministic: the same script writes the same bytes on every machine (Python 3 and its
standard library only). color-prototype.json is made by eye from the icons and is not
written here.
"""

import datetime
import json
import math
import os
import random
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from apps import APPS, HIDDEN, LIBRARY  # noqa: E402

ICON_SIZE = 180
BY_ID = {row[0]: row for row in APPS}
assert not set(BY_ID) & {row[0] for row in LIBRARY}

# ---- the layout ---------------------------------------------------------------------------

DOCK = ["com.apple.mobilephone", "com.apple.mobilesafari", "com.apple.MobileSMS", "com.apple.Music"]


def folder(name, *pages):
    return ("folder", name, list(pages))


def widget(container, kind, size, name):
    return ("widget", container, kind, size, name)


STACK = ("stack",)

# Every page fits the phone's 24 slots: an icon or folder takes one, a small widget 2 × 2, a
# medium one 4 × 2 and a large one (or a stack of large ones) 4 × 4. The widget inside the
# Utilities folder is counted on page 1 too, where it lands when a plan takes it out.
PAGES = [
    # 1: the home page, full (8 + 11 + 1 slots, and 4 for the widget in Utilities): a widget,
    # built-ins, the everyday apps.
    [widget("com.apple.weather", "com.apple.weather.widget", "medium", "Weather"),
     "com.apple.mobilecal", "com.apple.mobileslideshow", "com.apple.camera", "com.apple.mobilemail",
     "com.apple.Maps", "com.apple.weather", "com.apple.mobiletimer", "com.apple.mobilenotes",
     "com.apple.reminders", "com.apple.AppStore", "com.apple.Preferences",
     folder("Utilities",
            ["com.apple.calculator", "com.apple.VoiceMemos", "com.apple.Translate", "com.apple.MobileAddressBook",
             "com.apple.tips", "com.apple.Bridge", "com.apple.DocumentsApp", "com.apple.findmy", "com.apple.Home"],
            ["com.apple.shortcuts", "com.apple.freeform", "com.apple.Fitness", "com.apple.facetime",
             "com.apple.iBooks", "com.apple.stocks",
             widget("com.apple.mobiletimer", "com.apple.mobiletimer.worldclock", "small", "World Clock")])],
    # 2: work, with a two-page folder and things that drifted in (1 + 8 + 15 slots).
    [folder("Work",
            ["com.google.Slides", "com.microsoft.Office.Outlook", "com.microsoft.skype.teams",
             "us.zoom.videomeetings", "com.google.Docs", "com.google.Sheets", "com.google.calendar",
             "com.google.Drive", "notion.id"],
            ["com.microsoft.Office.Word", "com.microsoft.Office.Excel", "com.adobe.Adobe-Reader"]),
     widget("com.apple.mobilecal", "com.apple.mobilecal.upnext", "medium", "Up Next"),
     "com.google.Gmail", "com.fogcreek.trello", "com.todoist.ios", "com.1password.1password", "com.figma.FigmaMirror",
     "com.naver.papago", "com.linkedin.LinkedIn", "com.getdropbox.Dropbox", "com.apple.tv",
     "com.apple.podcasts", "com.nhncorp.NaverSearch", "com.chase", "com.ubercab.UberClient",
     "com.nytimes.NYTimes", "com.acme.pulse"],
    # 3: social, music and video, unsorted (23 slots).
    ["com.iwilab.KakaoTalk", "com.burbn.instagram", "net.whatsapp.WhatsApp", "com.facebook.Facebook", "com.atebits.Tweetie2", "com.zhiliaoapp.musically", "com.toyopagroup.picaboo",
     "com.reddit.Reddit", "pinterest", "com.burbn.barcelona", "com.hammerandchisel.discord",
     "ph.telegra.Telegraph", "org.whispersystems.signal", "jp.naver.line", "com.google.ios.youtubemusic",
     "com.netflix.Netflix", "com.disney.disneyplus", "com.amazon.aiv.AIVApp", "com.hbo.hbonow",
     "tv.twitch", "com.iloen.melon", "com.naver.linewebtoon",
     folder("Photo", ["com.adobe.lrmobile", "com.niksoftware.snapseedforipad", "com.vsco.vscocam", "com.lemon.lvoverseas"])],
    # 4: money and errands; Google Maps has a second icon in Travel (19 slots).
    [folder("Money",
            ["com.yourcompany.PPClient", "net.kortina.labs.Venmo", "com.squareup.cash",
             "com.robinhood.release.Robinhood", "com.revolut.revolut", "com.vivarepublica.toss",
             "com.kakaobank.channel", "com.vilcsak.bitcoin2", "com.youneedabudget.evergreen.ios"]),
     widget("com.apple.stocks", "com.apple.stocks.watchlist", "small", "Stocks"),
     "com.kbstar.kbbank", "com.acme.ledger", "com.airbnb.app", "doordash.DoorDashConsumer", "com.amazon.Amazon",
     "com.life360.safetymapd", "com.coupang.Coupang", "com.jawebs.baemin", "com.towneers.www",
     "com.zillow.ZillowMap", "com.google.Maps", "com.apple.Passbook",
     folder("Travel", ["com.google.Maps", "com.kakao.taxi", "ee.mtakso.client", "de.bahn.dbnavigator",
                       "com.waze.iphone"])],
    # 5: health, learning, reading (4 + 8 + 9 slots).
    [widget("com.apple.Health", "com.apple.Health.activity", "small", "Activity"),
     widget("com.apple.podcasts", "com.apple.podcasts.upnext", "medium", "Podcasts"),
     "com.apple.Health", "com.myfitnesspal.mfp", "com.strava.stravaride", "com.getsomeheadspace.headspace",
     "com.duolingo.DuolingoMobile", "com.amazon.Lassen", "com.audible.iphone", "com.shazam.Shazam",
     "uk.co.bbc.iplayer"],
    # 6: games under a smart stack (16 + 2 slots).
    [STACK,
     folder("Games",
            ["com.supercell.magic", "com.supercell.scroll", "com.midasplayer.apps.candycrushsaga",
             "com.nianticlabs.pokemongo", "com.miHoYo.GenshinImpact", "com.ustwo.monumentvalley",
             "com.mojang.minecraftpe", "com.innersloth.amongus", "com.roblox.robloxmobile"]),
     "com.nytimes.crossword"],
    # 7: development: store apps, test builds beside their releases, under a photo (16 + 8 slots).
    [widget("com.apple.mobileslideshow", "com.apple.mobileslideshow.memories", "large", "Photos"),
     "com.apple.TestFlight", "com.github.stormbreaker.prod", "host.exp.Exponent",
     "com.appliedphasor.working-copy", "com.crystalnix.ServerAuditor", "com.acme.ledger.beta",
     "com.acme.ledger.staging", "com.acme.pulse.dev"],
    # 8: the last page, with a second folder named Games and two apps that drifted here.
    [folder("Games", ["com.sega.sonicdash", "com.king.bubblewitch3"]), "com.spotify.client", "com.google.ios.youtube",
     widget("com.apple.mobilenotes", "com.apple.mobilenotes.folder", "small", "Notes")],
]

SLOTS = {"small": 4, "medium": 8, "large": 16}


def page_slots(page):
    """The slots a page takes, a widget in a folder counted at its size as well."""
    total = 0
    for item in page:
        if isinstance(item, str):
            total += 1
        elif item == STACK:
            total += SLOTS["large"]
        elif item[0] == "widget":
            total += SLOTS[item[3]]
        else:
            total += 1 + sum(SLOTS[i[3]] for p in item[2] for i in p if isinstance(i, tuple) and i[0] == "widget")
    return total


# ---- JSON values -----------------------------------------------------------------------------


def app_entry(bundle_id, rng):
    name = BY_ID[bundle_id][1]
    major = rng.randint(1, 40)
    version = f"{major}.{rng.randint(0, 20)}.{rng.randint(0, 9)}"
    day = datetime.datetime(2025, 1, 1, tzinfo=datetime.timezone.utc) + datetime.timedelta(
        seconds=rng.randint(0, 700 * 86400))
    return {
        "bundleIdentifier": bundle_id,
        "displayName": name,
        "displayIdentifier": bundle_id,
        "bundleVersion": version,
        "iconModDate": day.strftime("%Y-%m-%dT%H:%M:%SZ"),
    }


def uid(rng):
    return "-".join(f"{rng.getrandbits(bits):0{bits // 4}X}" for bits in (32, 16, 16, 16, 48))


def entry(item, rng):
    if isinstance(item, str):
        return app_entry(item, rng)
    if item[0] == "folder":
        _, name, pages = item
        return {"listType": "folder", "displayName": name,
                "iconLists": [[entry(i, rng) for i in page] for page in pages]}
    if item[0] == "widget":
        _, container, kind, size, name = item
        return {"iconType": "custom", "elementType": "widget", "gridSize": size,
                "containerBundleIdentifier": container, "widgetIdentifier": kind,
                "displayName": name, "uniqueIdentifier": uid(rng)}
    # A smart stack: several widgets in one place, the phone turning through them.
    return {"iconType": "custom", "elementType": "widgetStack", "gridSize": "large",
            "uniqueIdentifier": uid(rng), "allowsSmartRotate": True,
            "widgets": [
                {"containerBundleIdentifier": "com.apple.mobilecal", "widgetIdentifier": "com.apple.mobilecal.today",
                 "gridSize": "large", "uniqueIdentifier": uid(rng)},
                {"containerBundleIdentifier": "com.apple.reminders", "widgetIdentifier": "com.apple.reminders.list",
                 "gridSize": "large", "uniqueIdentifier": uid(rng)},
                {"containerBundleIdentifier": "com.apple.mobileslideshow",
                 "widgetIdentifier": "com.apple.mobileslideshow.photos", "gridSize": "large",
                 "uniqueIdentifier": uid(rng)}]}


def placed_ids(items):
    for item in items:
        if isinstance(item, str):
            yield item
        elif item[0] == "folder":
            for page in item[2]:
                yield from placed_ids(page)


def layout():
    rng = random.Random(20261213)
    placed = list(placed_ids(DOCK)) + [i for page in PAGES for i in placed_ids(page)]
    twice = {i for i in placed if placed.count(i) > 1}
    assert twice == {"com.google.Maps"}, twice
    assert set(placed) == set(BY_ID), set(BY_ID) ^ set(placed)
    for number, page in enumerate(PAGES, 1):
        assert page_slots(page) <= 24, (number, page_slots(page))
    return [[entry(i, rng) for i in DOCK]] + [[entry(i, rng) for i in page] for page in PAGES]


def lookup():
    rng = random.Random(6014)
    results = []
    for bundle_id, name, _, genres, _ in APPS + LIBRARY:
        if genres is None:
            continue
        primary, ids = genres
        results.append({"bundleId": bundle_id, "trackId": rng.randint(280000000, 6700000000),
                        "trackName": name, "primaryGenreName": primary, "genreIds": list(ids),
                        "kind": "software"})
    # The service's quirks: a genre id that is not a number, and a second answer for one app.
    for result in results:
        if result["bundleId"] == "com.duolingo.DuolingoMobile":
            result["genreIds"].append("Education")
    spotify = next(r for r in results if r["bundleId"] == "com.spotify.client")
    results.insert(results.index(spotify) + 3, dict(spotify, primaryGenreName="Entertainment", genreIds=["6016"]))
    return {"resultCount": len(results), "results": results}


def installed_apps():
    """Every app the phone has installed: those on the pages, those only in the App Library
    and a few system apps no Home Screen shows."""
    rng = random.Random(3514)
    apps = []
    for bundle_id, name, _, _, _ in APPS + LIBRARY:
        system = bundle_id.startswith("com.apple.")
        version = "" if system else "%d.%d.%d" % (rng.randint(1, 30), rng.randint(0, 20), rng.randint(0, 9))
        apps.append({"bundleId": bundle_id, "name": name, "version": version, "system": system})
    for bundle_id, name in HIDDEN:
        apps.append({"bundleId": bundle_id, "name": name, "version": "", "system": True, "hidden": True})
    return {"apps": apps}


def manual_groups():
    groups = {}
    for bundle_id, _, group, _, _ in APPS:
        if group is not None:
            groups.setdefault(group, []).append(bundle_id)
    return {g: groups[g] for g in ("work", "life", "money", "media", "dev") if g in groups}


# ---- icons -------------------------------------------------------------------------------------


def rgb(hex_colour):
    return tuple(int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))


def smooth(d):
    """Coverage of a pixel whose centre lies `d` pixels inside an edge (negative: outside)."""
    return max(0.0, min(1.0, d + 0.5))


def glyph_distance(glyph, x, y):
    """Signed distance in pixels from (x, y) to the glyph's edge, positive inside."""
    c = ICON_SIZE / 2
    dx, dy = x - c, y - c
    r = math.hypot(dx, dy)
    if glyph == "circle":
        return 46 - r
    if glyph == "ring":
        return 14 - abs(r - 44)
    if glyph == "square":
        return min(44 - abs(dx), 44 - abs(dy))
    if glyph == "diamond":
        return (56 - (abs(dx) + abs(dy))) / math.sqrt(2)
    if glyph == "plus":
        return max(min(14 - abs(dx), 54 - abs(dy)), min(54 - abs(dx), 14 - abs(dy)))
    if glyph == "cross":
        u, v = (dx + dy) / math.sqrt(2), (dx - dy) / math.sqrt(2)
        return max(min(12 - abs(u), 56 - abs(v)), min(56 - abs(u), 12 - abs(v)))
    if glyph == "triangle":  # pointing right, like a play button
        return min(dx + 34, (-dx * 0.5 - abs(dy) * 0.866 + 34 * 0.866 + 8) * 1.0, 50 - abs(dy))
    if glyph == "bars":
        best = -1e9
        for i, height in enumerate((36, 56, 44)):
            bx = (i - 1) * 36
            best = max(best, min(11 - abs(dx - bx), height - abs(dy)))
        return best
    if glyph == "bubble":
        body = 40 - math.hypot(dx / 1.15, dy + 6)
        tail = min(dy - 18, 62 - dy, 14 - abs(dx + 22 - (dy - 18) * 0.5))
        return max(body, tail)
    if glyph == "wave":
        return 10 - abs(dy - 22 * math.sin(dx / 18.0)) if abs(dx) < 60 else min(10 - abs(dy), 60 - abs(dx))
    raise ValueError(glyph)


def corner_alpha(x, y, translucent):
    """Opaque inside the rounded square of the icon; outside it, transparent or translucent."""
    c, half, radius = ICON_SIZE / 2, ICON_SIZE / 2, 40
    qx, qy = max(abs(x - c) - (half - radius), 0), max(abs(y - c) - (half - radius), 0)
    inside = smooth(radius - math.hypot(qx, qy))
    outside = 0.35 if translucent else 1.0
    return inside + (1 - inside) * outside


def render(style, translucent):
    kind = style[0]
    if kind == "flat":
        top = bottom = rgb(style[1]); ink = (255, 255, 255); glyph = style[2]
    elif kind == "white":
        top = bottom = (255, 255, 255); ink = rgb(style[1]); glyph = style[2]
    elif kind == "gradient":
        top, bottom = rgb(style[1]), rgb(style[2]); ink = (255, 255, 255); glyph = style[3]
    else:  # dark, tint
        top = bottom = rgb(style[1]); ink = rgb(style[2]); glyph = style[3]

    rows = []
    for y in range(ICON_SIZE):
        t = y / (ICON_SIZE - 1)
        background = tuple(top[k] + (bottom[k] - top[k]) * t for k in range(3))
        row = bytearray([0])  # filter: none
        for x in range(ICON_SIZE):
            cover = smooth(glyph_distance(glyph, x + 0.5, y + 0.5))
            colour = [background[k] + (ink[k] - background[k]) * cover for k in range(3)]
            alpha = corner_alpha(x + 0.5, y + 0.5, translucent)
            row += bytes(int(round(v)) for v in colour) + bytes([int(round(alpha * 255))])
        rows.append(bytes(row))
    return png(b"".join(rows))


def png(raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", ICON_SIZE, ICON_SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


# A few icons keep see-through corners, as some phones hand them over.
TRANSLUCENT = {"com.apple.camera", "com.spotify.client", "com.acme.pulse.dev", "com.niksoftware.snapseedforipad"}


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "fixtures")
    icons = os.path.join(out, "icons")
    os.makedirs(icons, exist_ok=True)

    def write_json(name, value):
        with open(os.path.join(out, name), "w", encoding="utf-8") as f:
            json.dump(value, f, ensure_ascii=False, indent=2)
            f.write("\n")

    write_json("current_raw.json", layout())
    write_json("installed-apps.json", installed_apps())
    write_json("itunes-lookup.json", lookup())
    write_json("manual-groups.json", manual_groups())
    for bundle_id, _, _, _, style in APPS + LIBRARY:
        path = os.path.join(icons, bundle_id + ".png")
        if style is None:
            if os.path.exists(path):
                os.remove(path)
            continue
        with open(path, "wb") as f:
            f.write(render(style, bundle_id in TRANSLUCENT))


if __name__ == "__main__":
    main()
