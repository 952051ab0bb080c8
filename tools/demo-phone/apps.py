"""The demo phone's apps: who they are, what the App Store says of them, how a careful
person would group them, and how their generated icon looks.

Each row: bundle id, display name, manual group (or None), App Store genres
(primary name, [genre ids]) or None when the store does not know the app, icon style.

Icon styles, all drawn by make_demo_phone.py:
  ("flat", bg, glyph)            coloured background, white glyph
  ("white", glyph_colour, glyph) white background, coloured glyph
  ("gradient", top, bottom, glyph)
  ("dark", bg, glyph_colour, glyph)
  ("tint", bg, glyph_colour, glyph)   a pale background: hard to tell from white
Glyphs: circle ring square triangle bars plus bubble diamond cross wave
None as the style: the app has no icon file.
"""

BUILT_IN = "built-in"

APPS = [
    # --- built-in apps ----------------------------------------------------------------
    ("com.apple.mobilephone", "Phone", "life", None, ("flat", "#34C759", "bubble")),
    ("com.apple.mobilesafari", "Safari", "life", None, ("white", "#1E88E5", "diamond")),
    ("com.apple.MobileSMS", "Messages", "life", None, ("flat", "#30D158", "bubble")),
    ("com.apple.Music", "Music", "media", None, ("gradient", "#FF5A6E", "#FA233B", "wave")),
    ("com.apple.mobilecal", "Calendar", "work", None, ("white", "#FF3B30", "square")),
    ("com.apple.mobileslideshow", "Photos", "media", None, ("white", "#FF9F0A", "plus")),
    ("com.apple.camera", "Camera", "media", None, ("tint", "#D1D1D6", "#1C1C1E", "ring")),
    ("com.apple.mobilemail", "Mail", "work", None, ("gradient", "#1A9BFC", "#0A6CF5", "square")),
    ("com.apple.Maps", "Maps", "life", None, ("flat", "#5AC8A0", "triangle")),
    ("com.apple.weather", "Weather", "life", None, ("gradient", "#4FA3F7", "#1D62D8", "circle")),
    ("com.apple.reminders", "Reminders", "work", None, ("white", "#FF9500", "bars")),
    ("com.apple.mobilenotes", "Notes", "work", None, ("gradient", "#FFE066", "#FFCC00", "bars")),
    ("com.apple.stocks", "Stocks", "money", None, ("dark", "#000000", "#30D158", "wave")),
    ("com.apple.Preferences", "Settings", None, None, ("flat", "#8E8E93", "ring")),
    ("com.apple.AppStore", "App Store", None, None, ("gradient", "#19C8FA", "#1573F0", "cross")),
    ("com.apple.Health", "Health", "life", None, ("white", "#FF2D55", "plus")),
    ("com.apple.Passbook", "Wallet", "money", None, ("dark", "#111111", "#FFD60A", "bars")),
    ("com.apple.podcasts", "Podcasts", "media", None, ("gradient", "#C56CF0", "#8E2DE2", "ring")),
    ("com.apple.tv", "TV", "media", None, ("dark", "#0B0B0B", "#FFFFFF", "triangle")),
    ("com.apple.mobiletimer", "Clock", None, None, ("dark", "#000000", "#FFFFFF", "ring")),
    ("com.apple.calculator", "Calculator", None, None, ("dark", "#1C1C1E", "#FF9F0A", "plus")),
    ("com.apple.findmy", "Find My", "life", None, ("gradient", "#34C759", "#1FA94A", "circle")),
    ("com.apple.shortcuts", "Shortcuts", "dev", None, ("gradient", "#5E5CE6", "#E64AA0", "diamond")),
    ("com.apple.DocumentsApp", "Files", "work", None, ("white", "#0A84FF", "square")),
    ("com.apple.Home", "Home", "life", None, ("white", "#FF9500", "triangle")),
    ("com.apple.facetime", "FaceTime", "life", None, ("flat", "#32D74B", "square")),
    ("com.apple.MobileAddressBook", "Contacts", "life", None, ("tint", "#E5E5EA", "#8E8E93", "circle")),
    ("com.apple.VoiceMemos", "Voice Memos", "work", None, ("dark", "#1C1C1E", "#FF453A", "wave")),
    ("com.apple.iBooks", "Books", "media", None, ("flat", "#FF8A00", "bars")),
    ("com.apple.freeform", "Freeform", "work", None, ("white", "#0A84FF", "wave")),
    ("com.apple.Translate", "Translate", "work", None, ("dark", "#0D0D0D", "#0A84FF", "bubble")),
    ("com.apple.Fitness", "Fitness", "life", None, ("dark", "#000000", "#A4FF3B", "ring")),
    ("com.apple.tips", "Tips", None, None, ("flat", "#FFCC00", "circle")),
    ("com.apple.Bridge", "Watch", None, None, ("dark", "#000000", "#FFFFFF", "square")),

    # --- work ---------------------------------------------------------------------------
    ("com.google.Slides", "Slides", "work", ("Productivity", ["6007", "6000"]), ("white", "#F4B400", "plus")),
    ("com.microsoft.Office.Outlook", "Outlook", "work", ("Productivity", ["6007", "6000"]), ("gradient", "#1490DF", "#0F63C2", "square")),
    ("com.microsoft.skype.teams", "Teams", "work", ("Business", ["6000", "6007"]), ("flat", "#5B5FC7", "square")),
    ("us.zoom.videomeetings", "Zoom", "work", ("Business", ["6000", "6005"]), ("flat", "#0B5CFF", "triangle")),
    ("com.google.Gmail", "Gmail", "work", ("Productivity", ["6007", "6000"]), ("white", "#EA4335", "diamond")),
    ("com.google.Drive", "Drive", "work", ("Productivity", ["6007", "6000"]), ("white", "#1FA463", "triangle")),
    ("com.google.Docs", "Docs", "work", ("Productivity", ["6007", "6000"]), ("flat", "#4285F4", "bars")),
    ("com.google.Sheets", "Sheets", "work", ("Productivity", ["6007", "6000"]), ("flat", "#0F9D58", "plus")),
    ("com.google.calendar", "Google Calendar", "work", ("Productivity", ["6007", "6000"]), ("white", "#4285F4", "square")),
    ("notion.id", "Notion", "work", ("Productivity", ["6007", "6000"]), ("white", "#111111", "square")),
    ("com.getdropbox.Dropbox", "Dropbox", "work", ("Productivity", ["6007", "6000"]), ("white", "#0061FF", "diamond")),
    ("com.linkedin.LinkedIn", "LinkedIn", "work", ("Business", ["6000", "6005"]), ("flat", "#0A66C2", "bars")),
    ("com.fogcreek.trello", "Trello", "work", ("Productivity", ["6007", "6000"]), ("gradient", "#0079BF", "#0052CC", "bars")),
    ("com.todoist.ios", "Todoist", "work", ("Productivity", ["6007"]), ("flat", "#E44332", "bars")),
    ("com.1password.1password", "1Password", "work", ("Productivity", ["6007", "6002"]), ("gradient", "#1A8CFF", "#0A5BD1", "ring")),
    ("com.microsoft.Office.Word", "Word", "work", ("Productivity", ["6007", "6000"]), ("gradient", "#2B7CD3", "#185ABD", "bars")),
    ("com.microsoft.Office.Excel", "Excel", "work", ("Productivity", ["6007", "6000"]), ("gradient", "#21A366", "#107C41", "cross")),
    ("com.adobe.Adobe-Reader", "Acrobat", "work", ("Business", ["6000", "6007"]), ("flat", "#D7373F", "triangle")),
    ("com.figma.FigmaMirror", "Figma", "work", ("Graphics & Design", ["6027", "6007"]), ("dark", "#1E1E1E", "#A259FF", "circle")),
    ("com.naver.papago", "Papago", "work", ("Reference", ["6006", "6017"]), ("flat", "#3DC453", "bubble")),

    # --- life & family --------------------------------------------------------------------
    ("com.google.Maps", "Google Maps", "life", ("Navigation", ["6010", "6003"]), ("white", "#34A853", "triangle")),
    ("com.waze.iphone", "Waze", "life", ("Navigation", ["6010", "6003"]), ("tint", "#D8F1FF", "#33CCFF", "bubble")),
    ("com.ubercab.UberClient", "Uber", "life", ("Travel", ["6003", "6010"]), ("dark", "#000000", "#FFFFFF", "square")),
    ("com.airbnb.app", "Airbnb", "life", ("Travel", ["6003", "6012"]), ("white", "#FF385C", "diamond")),
    ("doordash.DoorDashConsumer", "DoorDash", "life", ("Food & Drink", ["6023", "6012"]), ("flat", "#FF3008", "wave")),
    ("com.amazon.Amazon", "Amazon", "life", ("Shopping", ["6024", "6012"]), ("tint", "#FFF4E0", "#FF9900", "wave")),
    ("com.life360.safetymapd", "Life360", "life", ("Lifestyle", ["6012", "6010"]), ("flat", "#8B5CF6", "circle")),
    ("com.myfitnesspal.mfp", "MyFitnessPal", "life", ("Health & Fitness", ["6013", "6023"]), ("flat", "#0070E0", "ring")),
    ("com.strava.stravaride", "Strava", "life", ("Health & Fitness", ["6013", "6004"]), ("flat", "#FC4C02", "triangle")),
    ("com.getsomeheadspace.headspace", "Headspace", "life", ("Health & Fitness", ["6013", "6012"]), ("flat", "#FF7A00", "circle")),
    ("com.duolingo.DuolingoMobile", "Duolingo", "life", ("Education", ["6017", "6014"]), ("flat", "#58CC02", "circle")),
    ("com.amazon.Lassen", "Kindle", "media", ("Books", ["6018", "6016"]), ("dark", "#0F1111", "#FFFFFF", "bars")),
    ("com.zillow.ZillowMap", "Zillow", "life", ("Lifestyle", ["6012"]), ("flat", "#006AFF", "triangle")),
    ("com.coupang.Coupang", "쿠팡", "life", ("Shopping", ["6024"]), ("white", "#E0311F", "wave")),
    ("com.jawebs.baemin", "배달의민족", "life", ("Food & Drink", ["6023"]), ("flat", "#2AC1BC", "bubble")),
    ("com.towneers.www", "당근", "life", ("Shopping", ["6024", "6012"]), ("flat", "#FF6F0F", "diamond")),
    ("com.kakao.taxi", "카카오 T", "life", ("Travel", ["6003", "6010"]), ("flat", "#FFCD00", "triangle")),
    ("ee.mtakso.client", "Bolt", "life", ("Travel", ["6003"]), ("flat", "#34D186", "bars")),
    ("de.bahn.dbnavigator", "DB Navigator", "life", ("Travel", ["6003", "6010"]), ("white", "#EC0016", "square")),
    ("com.nhncorp.NaverSearch", "NAVER", "life", ("Utilities", ["6002", "6006"]), ("flat", "#03C75A", "square")),

    # --- money ----------------------------------------------------------------------------
    ("com.chase", "Chase", "money", ("Finance", ["6015"]), ("flat", "#117ACA", "diamond")),
    ("com.yourcompany.PPClient", "PayPal", "money", ("Finance", ["6015"]), ("white", "#003087", "bars")),
    ("net.kortina.labs.Venmo", "Venmo", "money", ("Finance", ["6015", "6005"]), ("flat", "#008CFF", "wave")),
    ("com.squareup.cash", "Cash App", "money", ("Finance", ["6015"]), ("flat", "#00D632", "cross")),
    ("com.robinhood.release.Robinhood", "Robinhood", "money", ("Finance", ["6015"]), ("dark", "#000000", "#CCFF00", "triangle")),
    ("com.revolut.revolut", "Revolut", "money", ("Finance", ["6015"]), ("white", "#191C1F", "ring")),
    ("com.vivarepublica.toss", "토스", "money", ("Finance", ["6015"]), ("white", "#0064FF", "diamond")),
    ("com.kakaobank.channel", "카카오뱅크", "money", ("Finance", ["6015"]), ("flat", "#FFE300", "square")),
    ("com.vilcsak.bitcoin2", "Coinbase", "money", ("Finance", ["6015"]), ("flat", "#0052FF", "circle")),
    ("com.youneedabudget.evergreen.ios", "YNAB", "money", ("Finance", ["6015", "6007"]), ("flat", "#3B5EDA", "ring")),
    ("com.kbstar.kbbank", "KB스타뱅킹", "money", ("Finance", ["6015"]), ("tint", "#FFF8D6", "#FFBC00", "diamond")),

    # --- media & social --------------------------------------------------------------------
    ("com.burbn.instagram", "Instagram", "media", ("Photo & Video", ["6008", "6005"]), ("gradient", "#F58529", "#8134AF", "ring")),
    ("com.facebook.Facebook", "Facebook", "media", ("Social Networking", ["6005"]), ("flat", "#1877F2", "bars")),
    ("net.whatsapp.WhatsApp", "WhatsApp", "media", ("Social Networking", ["6005"]), ("flat", "#25D366", "bubble")),
    ("com.atebits.Tweetie2", "X", "media", ("News", ["6009", "6005"]), ("dark", "#000000", "#FFFFFF", "cross")),
    ("com.zhiliaoapp.musically", "TikTok", "media", ("Entertainment", ["6016", "6008"]), ("dark", "#010101", "#25F4EE", "wave")),
    ("com.toyopagroup.picaboo", "Snapchat", "media", ("Photo & Video", ["6008", "6005"]), ("flat", "#FFFC00", "circle")),
    ("com.reddit.Reddit", "Reddit", "media", ("Social Networking", ["6005", "6009"]), ("flat", "#FF4500", "circle")),
    ("pinterest", "Pinterest", "media", ("Lifestyle", ["6012", "6005"]), ("white", "#E60023", "circle")),
    ("com.burbn.barcelona", "Threads", "media", ("Social Networking", ["6005"]), ("dark", "#000000", "#FFFFFF", "ring")),
    ("com.hammerandchisel.discord", "Discord", "media", ("Social Networking", ["6005", "6016"]), ("flat", "#5865F2", "bubble")),
    ("ph.telegra.Telegraph", "Telegram", "media", ("Social Networking", ["6005"]), ("gradient", "#37AEE2", "#1E96C8", "triangle")),
    ("org.whispersystems.signal", "Signal", "media", ("Social Networking", ["6005"]), ("flat", "#3A76F0", "bubble")),
    ("jp.naver.line", "LINE", "media", ("Social Networking", ["6005"]), ("flat", "#06C755", "bubble")),
    ("com.iwilab.KakaoTalk", "카카오톡", "media", ("Social Networking", ["6005"]), ("flat", "#FEE500", "bubble")),
    ("com.google.ios.youtube", "YouTube", "media", ("Photo & Video", ["6008", "6016"]), ("white", "#FF0000", "triangle")),
    ("com.google.ios.youtubemusic", "YouTube Music", "media", ("Music", ["6011", "6016"]), ("dark", "#030303", "#FF0000", "ring")),
    ("com.spotify.client", "Spotify", "media", ("Music", ["6011", "6016"]), ("dark", "#121212", "#1ED760", "wave")),
    ("com.netflix.Netflix", "Netflix", "media", ("Entertainment", ["6016"]), ("dark", "#000000", "#E50914", "bars")),
    ("com.disney.disneyplus", "Disney+", "media", ("Entertainment", ["6016"]), ("gradient", "#0E2C63", "#0A1B3C", "plus")),
    ("com.amazon.aiv.AIVApp", "Prime Video", "media", ("Entertainment", ["6016"]), ("flat", "#1A98FF", "triangle")),
    ("com.hbo.hbonow", "Max", "media", ("Entertainment", ["6016"]), ("gradient", "#002BE7", "#0019A8", "square")),
    ("tv.twitch", "Twitch", "media", ("Entertainment", ["6016", "6005"]), ("flat", "#9146FF", "bubble")),
    ("com.iloen.melon", "멜론", "media", ("Music", ["6011"]), ("flat", "#00CD3C", "wave")),
    ("com.naver.linewebtoon", "WEBTOON", "media", ("Books", ["6018", "6016"]), ("flat", "#00DC64", "square")),
    ("uk.co.bbc.iplayer", "BBC iPlayer", "media", ("Entertainment", ["6016"]), ("gradient", "#FF4C98", "#B4007A", "triangle")),
    ("com.audible.iphone", "Audible", "media", ("Books", ["6018"]), ("white", "#F7991C", "wave")),
    ("com.shazam.Shazam", "Shazam", "media", ("Music", ["6011"]), ("gradient", "#0A8CFF", "#0066FF", "wave")),
    ("com.lemon.lvoverseas", "CapCut", "media", ("Photo & Video", ["6008"]), ("white", "#000000", "cross")),
    ("com.adobe.lrmobile", "Lightroom", "media", ("Photo & Video", ["6008", "6027"]), ("dark", "#001E36", "#31A8FF", "square")),
    ("com.niksoftware.snapseedforipad", "Snapseed", "media", ("Photo & Video", ["6008"]), ("white", "#1FA463", "circle")),
    ("com.vsco.vscocam", "VSCO", "media", ("Photo & Video", ["6008"]), ("white", "#222222", "ring")),

    # --- development and test builds --------------------------------------------------------
    ("com.apple.TestFlight", "TestFlight", "dev", ("Developer Tools", ["6026"]), ("gradient", "#39A1FF", "#1162E8", "circle")),
    ("com.github.stormbreaker.prod", "GitHub", "dev", ("Developer Tools", ["6026", "6007"]), ("dark", "#0D1117", "#FFFFFF", "circle")),
    ("host.exp.Exponent", "Expo Go", "dev", ("Developer Tools", ["6026"]), ("white", "#000020", "triangle")),
    ("com.appliedphasor.working-copy", "Working Copy", "dev", ("Developer Tools", ["6026", "6007"]), ("white", "#2E7D32", "bars")),
    ("com.crystalnix.ServerAuditor", "Termius", "dev", ("Developer Tools", ["6026", "6002"]), ("dark", "#1F2430", "#5CE1E6", "bars")),
    ("com.acme.ledger", "Ledger", "money", ("Finance", ["6015", "6007"]), ("flat", "#0F766E", "bars")),
    ("com.acme.ledger.beta", "Ledger β", "dev", None, ("flat", "#0F766E", "cross")),
    ("com.acme.ledger.staging", "Ledger Staging", "dev", None, None),
    ("com.acme.pulse", "Pulse", "life", ("Health & Fitness", ["6013"]), ("gradient", "#F43F5E", "#BE123C", "wave")),
    ("com.acme.pulse.dev", "Pulse Dev", "dev", None, ("tint", "#FFE4E6", "#E11D48", "wave")),

    # --- games ------------------------------------------------------------------------------
    ("com.supercell.magic", "Clash of Clans", "media", ("Games", ["6014", "7017", "7001"]), ("gradient", "#F7B500", "#C66A00", "diamond")),
    ("com.supercell.scroll", "Clash Royale", "media", ("Games", ["6014", "7017", "7005"]), ("gradient", "#3A7BFF", "#1B3FA0", "cross")),
    ("com.midasplayer.apps.candycrushsaga", "Candy Crush", "media", ("Games", ["6014", "7003", "7012"]), ("gradient", "#FF66C4", "#C2187A", "circle")),
    ("com.nianticlabs.pokemongo", "Pokémon GO", "media", ("Games", ["6014", "7002", "7014"]), ("white", "#E3350D", "ring")),
    ("com.miHoYo.GenshinImpact", "Genshin Impact", "media", ("Games", ["6014", "7014", "7002"]), ("tint", "#F3EAD3", "#B38B4D", "diamond")),
    ("com.ustwo.monumentvalley", "Monument Valley", "media", ("Games", ["6014", "7012", "7002"]), ("flat", "#F28B82", "triangle")),
    ("com.mojang.minecraftpe", "Minecraft", "media", ("Games", ["6014", "7002", "7015"]), ("flat", "#62B74B", "square")),
    ("com.innersloth.amongus", "Among Us", "media", ("Games", ["6014", "7001", "7017"]), None),
    ("com.roblox.robloxmobile", "Roblox", "media", ("Games", ["6014", "7002", "7015"]), ("white", "#393B3D", "diamond")),
    ("com.nytimes.NYTimes", "NYTimes", "media", ("News", ["6009", "6021"]), ("white", "#000000", "cross")),
    ("com.nytimes.crossword", "NYT Games", "media", ("Games", ["6014", "7019", "7012"]), None),
    ("com.sega.sonicdash", "Sonic Dash", "media", ("Games", ["6014", "7001", "7013"]), ("gradient", "#1E5BFF", "#0B2E99", "wave")),
    ("com.king.bubblewitch3", "Bubble Witch 3", None, ("Games", ["6014", "7003"]), None),
]

# Installed but on no Home Screen page: they live only in the App Library. Rows as above; the
# built-in ones among them are the phone's own apps.
LIBRARY = [
    ("com.yelp.yelpiphone", "Yelp", "life", ("Food & Drink", ["6023", "6012"]), ("flat", "#D32323", "plus")),
    ("com.calm.calmapp", "Calm", "life", ("Health & Fitness", ["6013"]), ("gradient", "#4F8EF7", "#2349A8", "circle")),
    ("com.tripadvisor.LocalPicks", "Tripadvisor", "life", ("Travel", ["6003"]), ("white", "#00AA6C", "ring")),
    ("com.headspace.sleepcasts", "Sleepcasts", "life", ("Health & Fitness", ["6013"]), ("dark", "#1B1F3B", "#FFB74D", "circle")),
    ("com.apple.Magnifier", "Magnifier", None, None, ("dark", "#1C1C1E", "#FFFFFF", "plus")),
    ("com.apple.compass", "Compass", None, None, ("dark", "#1C1C1E", "#FF453A", "diamond")),
]

# System apps that a Home Screen never shows: the phone lists them as installed, tagged hidden.
HIDDEN = [
    ("com.apple.webapp", "Web"),
    ("com.apple.PassbookUIService", "Wallet Service"),
]

