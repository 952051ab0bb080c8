#!/usr/bin/env python3
"""Writes the demo phone: a fixture directory that stands in for a cluttered iPhone.

    tools/demo-phone/make_demo_phone.py [OUT_DIR]     (default: fixtures/ of the repository)

Writes current_raw.json, installed-apps.json, itunes-lookup.json, manual-groups.json,
icons/<bundle id>.png and wallpaper.png, the Home Screen's wallpaper (a dusk over mountains,
1179 x 2556 pixels, as an iPhone's screen).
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


def png(raw, width=ICON_SIZE, height=ICON_SIZE, colour_type=6):
    """A PNG of filtered rows: 8-bit RGBA (colour type 6) or RGB (2)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


# A few icons keep see-through corners, as some phones hand them over.
TRANSLUCENT = {"com.apple.camera", "com.spotify.client", "com.acme.pulse.dev", "com.niksoftware.snapseedforipad"}


# ---- the wallpaper -----------------------------------------------------------------------------

# A dusk over mountains, in flat layers: dark at the top, where most icons and their white labels
# sit, and in the foreground under the dock; the light is the sun's, low between the peaks.
SCREEN_W, SCREEN_H = 1179, 2556  # an iPhone's screen in pixels

SKY = [(y * SCREEN_H, rgb(c)) for y, c in (
    (0.00, "#141634"), (0.22, "#25225a"), (0.38, "#4a3679"), (0.48, "#8a4f86"),
    (0.535, "#d07a86"), (0.575, "#f2a77e"), (0.62, "#f8cf98"))]
SUN_RADIUS = 78.0
SUN_COLOUR = rgb("#fff0c8")
STAR_COLOUR = rgb("#fff6e8")
GLOW = [(230.0, (120, 70, 40)), (520.0, (70, 36, 40))]  # the sun's glow: Gaussian widths, light added at its heart


def mix(a, b, t):
    return tuple(a[k] + (b[k] - a[k]) * t for k in range(3))


def smoothstep(t):
    t = max(0.0, min(1.0, t))
    return t * t * (3 - 2 * t)


def sky_colour(y):
    for (y0, c0), (y1, c1) in zip(SKY, SKY[1:]):
        if y <= y1:
            return mix(c0, c1, smoothstep((y - y0) / (y1 - y0)))
    return SKY[-1][1]


def ridge_mountains(rng, base, big, small):
    """The top of a mountain range in each column: the highest of its peaks, each a cone with
    slightly hollow flanks of its own steepness either side, over a gently rolling foot."""
    peaks = []
    for count, heights, widths in ((big, (130, 300), (200, 420)), (small, (25, 80), (70, 180))):
        for _ in range(count):
            w = rng.uniform(*widths)
            peaks.append((rng.uniform(-150, SCREEN_W + 150), rng.uniform(*heights),
                          w * rng.uniform(0.7, 1.3), w * rng.uniform(0.7, 1.3), rng.uniform(1.15, 1.5)))
    phase, length = rng.uniform(0, 2 * math.pi), rng.uniform(500, 800)
    ridge = []
    for x in range(SCREEN_W):
        xc = x + 0.5
        top = 40 + 40 * math.sin(xc / length * 2 * math.pi + phase)
        for cx, h, left, right, hollow in peaks:
            t = (cx - xc) / left if xc < cx else (xc - cx) / right
            if t < 1:
                top = max(top, h * (1 - t) ** hollow)
        ridge.append(base - top)
    return ridge


def ridge_hills(rng, base, amplitude):
    """The top of rolling hills: three slow waves."""
    waves = [(amplitude * share, rng.uniform(*lengths), rng.uniform(0, 2 * math.pi))
             for share, lengths in ((1.0, (1600, 2600)), (0.45, (650, 1000)), (0.15, (280, 420)))]
    return [base + sum(a * math.sin((x + 0.5) / l * 2 * math.pi + ph) for a, l, ph in waves) for x in range(SCREEN_W)]


def pines(rng, ridge, heights):
    """Pines along a ridge, taller toward the edges to frame the view: (centre, ground, height,
    half-width, tiers)."""
    trees = []
    x = rng.uniform(-20, 40)
    while x < SCREEN_W + 60:
        h = rng.uniform(*heights) * (1 + 0.6 * (abs(x - SCREEN_W / 2) / (SCREEN_W / 2)) ** 2)
        ground = ridge[max(0, min(SCREEN_W - 1, int(x)))] + 10
        trees.append((x, ground, h, h * rng.uniform(0.3, 0.36), rng.choice((4, 5, 5, 6))))
        x += rng.choice((rng.uniform(25, 50), rng.uniform(60, 150), rng.uniform(150, 300)))
    return trees


def pine_cover(tree, x, y):
    """How much of the pixel centred at (x, y) a pine covers: its trunk and its tiers, each a
    triangle whose underside curves up toward the trunk."""
    cx, ground, h, half, tiers = tree
    d = abs(x - cx)
    top = ground - h
    crown = 0.86 * h
    best = min(0.045 * h - d, ground - y, y - top - 0.5 * h) + 0.5  # the trunk, from inside the crown down
    for k in range(tiers):
        apex = top + crown * k / tiers * 0.62
        foot = top + crown * (k + 1) / tiers
        reach = half * (0.35 + 0.65 * (k + 1) / tiers)
        if d >= reach + 1 or y <= apex - 1 or y >= foot + 1:
            continue
        rise = foot - apex
        side = ((y - apex) * reach - rise * d) / math.hypot(reach, rise)
        under = foot - 0.16 * rise * (1 - (d / reach) ** 2) - y
        best = max(best, min(side, under) + 0.5)
    return max(0.0, min(1.0, best))


class Layer:
    """One flat layer of the landscape: everything below its ridge (and its trees), lighter
    toward its foot, where mist lies in the valley."""

    def __init__(self, ridge, top, foot, depth, trees=()):
        self.ridge, self.top, self.foot, self.depth, self.trees = ridge, top, foot, depth, trees
        # Edges are smoothed over the distance across them, not down, so steep flanks stay smooth.
        slopes = [(ridge[min(SCREEN_W - 1, x + 1)] - ridge[max(0, x - 1)]) / 2 for x in range(SCREEN_W)]
        self.across = [1 / math.sqrt(1 + s * s) for s in slopes]
        self.first = min(ridge)
        self.low = min([self.first] + [ground - h for _, ground, h, _, _ in trees]) - 2  # rows above: none of it
        self.high = max(ridge) + 2  # rows below: all of it

    def colour(self, y):
        return mix(self.top, self.foot, smoothstep((y - self.first) / self.depth))

    def cover(self, yc):
        cover = [min(1.0, max(0.0, (yc - r) * s + 0.5)) for r, s in zip(self.ridge, self.across)]
        for tree in self.trees:
            cx, ground, h, half, _ = tree
            if ground - h - 1 < yc < ground + 1:
                for x in range(max(0, int(cx - half - 2)), min(SCREEN_W, int(cx + half + 3))):
                    if cover[x] < 1:
                        cover[x] = max(cover[x], pine_cover(tree, x + 0.5, yc))
        return cover


def wallpaper():
    """The wallpaper as a PNG. Rows are built as runs of flat colour where they can be and
    stored with the "up" filter, so that the smooth sky and the flat layers compress well."""
    rng = random.Random(8451)
    layers = [
        Layer(ridge_mountains(rng, 1490, 6, 26), rgb("#a0628e"), rgb("#d08a92"), 260),
        Layer(ridge_mountains(rng, 1630, 5, 22), rgb("#6a4583"), rgb("#9a6294"), 300),
        Layer(ridge_hills(rng, 1790, 70), rgb("#43336e"), rgb("#634683"), 300),
        Layer(ridge_hills(rng, 1990, 60), rgb("#2a2352"), rgb("#3c2f66"), 320),
    ]
    ground = ridge_hills(rng, 2200, 50)
    layers.append(Layer(ground, rgb("#14132e"), rgb("#1b1838"), 400, pines(rng, ground, (120, 250))))

    # The sun sinks into the lowest notch of the far range right of the middle, partly behind it.
    far = layers[0].ridge
    sun_x = max(range(int(SCREEN_W * 0.55), int(SCREEN_W * 0.8)), key=lambda x: (far[x], -x)) + 0.5
    sun_y = far[int(sun_x)] - SUN_RADIUS * 0.45
    glow_across = [[math.exp(-((x + 0.5 - sun_x) ** 2) / (2 * w * w)) for x in range(SCREEN_W)] for w, _ in GLOW]
    # A few faint stars high up, fewer and fainter toward the light.
    stars = {}
    for _ in range(55):
        x, y = rng.uniform(0, SCREEN_W), rng.random() ** 1.5 * 1050
        radius = rng.choice((0.7, 0.9, 1.1, 1.5))
        bright = rng.uniform(0.45, 1.0) * (1 - y / 1250)
        for py in range(int(y - 2), int(y + 3)):
            for px in range(max(0, int(x - 2)), min(SCREEN_W, int(x + 3))):
                a = bright * max(0.0, min(1.0, radius - math.hypot(px + 0.5 - x, py + 0.5 - y) + 0.5))
                if a > 0 and py >= 0:
                    stars.setdefault(py, []).append((px, a))

    raw = bytearray()
    previous = bytes(3 * SCREEN_W)
    for y in range(SCREEN_H):
        yc = y + 0.5
        # The nearest layer that covers the whole row hides the sky and the layers behind it.
        behind = next((i for i in range(len(layers) - 1, -1, -1) if yc > layers[i].high), None)
        channels = None  # the row's red, green and blue; None while it is all `colour`
        if behind is None:
            colour = sky_colour(y)
            glow_down = [math.exp(-((yc - sun_y) ** 2) / (2 * w * w)) for w, _ in GLOW]
            at_sun = abs(yc - sun_y) < SUN_RADIUS + 2
            if max(glow_down) * 120 > 0.2 or at_sun or y in stars:
                channels = [[colour[k]] * SCREEN_W for k in range(3)]
                for down, across, (_, light) in zip(glow_down, glow_across, GLOW):
                    for k in range(3):
                        heart = light[k] * down
                        channels[k] = [v + heart * a for v, a in zip(channels[k], across)]
                if at_sun:
                    for x in range(int(sun_x - SUN_RADIUS - 2), int(sun_x + SUN_RADIUS + 3)):
                        cover = max(0.0, min(1.0, SUN_RADIUS - math.hypot(x + 0.5 - sun_x, yc - sun_y) + 0.5))
                        for k in range(3):
                            channels[k][x] += (SUN_COLOUR[k] - channels[k][x]) * cover
                for x, a in stars.get(y, ()):
                    for k in range(3):
                        channels[k][x] += (STAR_COLOUR[k] - channels[k][x]) * a
            front = layers
        else:
            colour = layers[behind].colour(y)
            front = layers[behind + 1:]
        for layer in front:
            if yc < layer.low:
                continue
            if channels is None:
                channels = [[colour[k]] * SCREEN_W for k in range(3)]
            paint = layer.colour(y)
            cover = layer.cover(yc)
            for k in range(3):
                channels[k] = [v + (paint[k] - v) * a for v, a in zip(channels[k], cover)]
        if channels is None:
            row = bytes(int(v + 0.5) for v in colour) * SCREEN_W
        else:
            row = bytearray(3 * SCREEN_W)
            for k in range(3):
                row[k::3] = bytes([min(255, int(v + 0.5)) for v in channels[k]])
            row = bytes(row)
        raw += b"\x02" + bytes([(a - b) & 255 for a, b in zip(row, previous)])  # filter: up
        previous = row
    return png(bytes(raw), SCREEN_W, SCREEN_H, 2)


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
    with open(os.path.join(out, "wallpaper.png"), "wb") as f:
        f.write(wallpaper())


if __name__ == "__main__":
    main()
