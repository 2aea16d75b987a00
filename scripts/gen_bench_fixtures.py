#!/usr/bin/env python3
"""Writes the style sheets the benchmarks read: bench/fixtures/app.css, app.scss
and app.less.

They imitate a large application's styles: a reset, typography, a grid, many
BEM components, utilities, media queries and the at-rules such a sheet uses.
Names and values come from a seeded random generator, so the output is the
same on every run and does not collapse into one repeated block, which would
let the branch predictor learn the input and flatter the figures.

Usage: scripts/gen_bench_fixtures.py [output-dir]   (default: bench/fixtures)
"""

import os
import random
import sys

SEED = 20240611

COMPONENTS = [
    "button", "card", "navbar", "modal", "table", "form", "alert", "badge",
    "breadcrumb", "dropdown", "pagination", "progress", "spinner", "toast",
    "tooltip", "popover", "tabs", "accordion", "avatar", "chip", "drawer",
    "stepper", "timeline", "sidebar", "site-footer", "hero", "pricing",
    "testimonial", "gallery", "carousel", "list-group", "media-object",
    "banner", "callout", "toolbar", "menu", "search-box", "file-upload",
    "range-slider", "toggle-switch", "rating", "tag-list", "skeleton",
    "empty-state", "notification", "calendar", "kanban", "chat-thread",
    "comment", "profile-card", "invoice", "stat-widget", "chart-legend",
    "data-grid", "tree-view", "command-palette", "date-picker", "color-swatch",
    "code-block", "feature-list", "team-grid", "checkout", "cart-summary",
    "product-tile", "order-history", "settings-panel", "onboarding",
    "cookie-consent", "video-player", "audio-player", "map-embed", "faq",
]
ELEMENTS = [
    "header", "body", "footer", "title", "subtitle", "icon", "label", "content",
    "actions", "image", "caption", "meta", "link", "item", "list", "divider",
    "badge", "close", "toggle", "input", "hint", "value", "track", "thumb",
]
MODIFIERS = [
    "primary", "secondary", "success", "danger", "warning", "info", "small",
    "large", "compact", "outline", "ghost", "elevated", "flat", "rounded",
    "inverse", "vertical", "sticky", "fluid", "loading", "selected", "muted",
]
STATES = [
    ":hover", ":focus", ":focus-visible", ":active", ":disabled", ":checked",
    ":first-child", ":last-child", ":not(:last-child)", ":nth-child(2n+1)",
    ":nth-of-type(3n)", ":empty", ":focus-within", ":is(:hover, :focus-visible)",
    ":where(.is-open)", ":has(> img)", "[aria-expanded=\"true\"]",
    "[aria-selected='true']", "[data-state=\"open\"]", "[hidden]", ".is-active",
    ".is-disabled", "::before", "::after", "::placeholder", "::selection",
    "::-webkit-scrollbar", "::-moz-focus-inner", ":-ms-input-placeholder",
]
PALETTE = ["primary", "secondary", "accent", "neutral", "success", "danger", "warning", "info"]
SHADES = [50, 100, 200, 300, 400, 500, 600, 700, 800, 900]
NAMED_COLORS = ["transparent", "currentColor", "white", "black", "inherit", "rebeccapurple"]
BREAKPOINTS = [("sm", 576), ("md", 768), ("lg", 992), ("xl", 1200), ("xxl", 1400)]
SPACING = [("0", "0"), ("1", ".25rem"), ("2", ".5rem"), ("3", "1rem"), ("4", "1.5rem"),
           ("5", "3rem"), ("auto", "auto")]
FONTS = [("Inter", "inter"), ("Source Serif", "source-serif"), ("Fira Code", "fira-code"),
         ("Noto Sans JP", "noto-sans-jp")]
UNICODE_RANGES = [
    "U+0000-00FF, U+0131, U+0152-0153, U+02BB-02BC, U+02C6, U+02DA, U+02DC, U+2000-206F, "
    "U+2074, U+20AC, U+2122, U+2191, U+2193, U+2212, U+2215, U+FEFF, U+FFFD",
    "U+0100-024F, U+0259, U+1E00-1EFF, U+2020, U+20A0-20AB, U+20AD-20CF, U+2113, U+2C60-2C7F",
    "U+0400-045F, U+0490-0491, U+04B0-04B1, U+2116",
    "U+3000-303F, U+3040-309F, U+30A0-30FF, U+FF00-FFEF, U+4E00-9FAF, U+4??",
]
# Comments and strings of a real code base are not all ASCII.
REMARKS = [
    "Keep in sync with the design tokens — see the handbook.",
    "Überschriften: optische Korrektur für große Schriftgrade.",
    "Ne pas modifier : utilisé par le module de paiement.",
    "日本語の見出しは行間を広めに取る。",
    "Отступы согласованы с сеткой макета.",
    "Tap targets stay ≥ 44 × 44 px on touch devices.",
    "Safari < 15 needs the prefixed property here.",
    "z-index scale: dropdown < sticky < modal < toast.",
    "Contrast ratio ≥ 4.5:1 against the surface colour.",
    "TODO(ui): drop the fallback once the old WebView is gone.",
]
CONTENT_STRINGS = ["\"\"", "\"→\"", "'\\201C'", "\"\\2014 \\00A0\"", "\"•\"", "attr(data-label)",
                   "\"✓\"", "counter(step) \". \"", "\"«\"", "'\\f101'", "\"…\""]


class Gen:
    def __init__(self, seed):
        self.r = random.Random(seed)

    def pick(self, seq):
        return self.r.choice(seq)

    def chance(self, p):
        return self.r.random() < p

    def num(self, lo, hi, step=1):
        value = self.r.randrange(int(lo / step), int(hi / step) + 1) * step
        text = f"{value:.3f}".rstrip("0").rstrip(".")
        if text.startswith("0.") and self.chance(0.5):
            text = text[1:]
        return text or "0"

    def length(self, lo=0, hi=48):
        unit = self.pick(["px", "px", "px", "rem", "rem", "em", "%", "vh", "vw", "ch"])
        if unit in ("rem", "em"):
            value = self.num(lo / 16, hi / 16, 0.125)
        else:
            value = self.num(lo, hi)
        return "0" if value == "0" else value + unit

    def hex_color(self):
        digits = "".join(self.pick("0123456789abcdef") for _ in range(self.pick([3, 6, 6, 8])))
        return "#" + (digits.upper() if self.chance(0.2) else digits)

    def color(self):
        roll = self.r.random()
        if roll < 0.3:
            return self.hex_color()
        if roll < 0.55:
            name = f"--color-{self.pick(PALETTE)}-{self.pick(SHADES)}"
            return f"var({name})" if self.chance(0.6) else f"var({name}, {self.hex_color()})"
        if roll < 0.7:
            return (f"rgba({self.r.randrange(256)}, {self.r.randrange(256)}, "
                    f"{self.r.randrange(256)}, {self.num(0, 1, 0.05)})")
        if roll < 0.82:
            return (f"hsl({self.r.randrange(360)} {self.r.randrange(101)}% "
                    f"{self.r.randrange(101)}% / {self.num(0, 1, 0.1)})")
        if roll < 0.9:
            return (f"color-mix(in srgb, var(--color-{self.pick(PALETTE)}-500) "
                    f"{self.r.randrange(5, 95)}%, {self.pick(['white', 'black', 'transparent'])})")
        return self.pick(NAMED_COLORS)

    def gradient(self):
        stops = ", ".join(f"{self.color()} {self.r.randrange(0, 101)}%"
                          for _ in range(self.r.randrange(2, 5)))
        if self.chance(0.7):
            return f"linear-gradient({self.r.randrange(0, 360)}deg, {stops})"
        return f"radial-gradient(circle at {self.r.randrange(101)}% {self.r.randrange(101)}%, {stops})"

    def shadow(self):
        layers = [f"{self.num(-4, 4)}px {self.num(0, 24)}px {self.num(0, 48)}px "
                  f"{self.num(-8, 8)}px {self.color()}" for _ in range(self.r.randrange(1, 4))]
        return ("inset " if self.chance(0.1) else "") + ", ".join(layers)

    def transition(self):
        props = self.r.sample(["color", "background-color", "border-color", "box-shadow",
                               "opacity", "transform"], self.r.randrange(1, 4))
        easing = self.pick(["ease", "ease-in-out", "linear",
                            f"cubic-bezier({self.num(0, 1, 0.05)}, {self.num(0, 1, 0.05)}, "
                            f"{self.num(0, 1, 0.05)}, {self.num(0, 1.5, 0.05)})"])
        return ", ".join(f"{p} {self.r.randrange(80, 400, 10)}ms {easing}" for p in props)

    def calc(self):
        return self.pick([
            f"calc(100% - {self.length(4, 64)})",
            f"calc({self.length(0, 32)} + var(--space-{self.r.randrange(1, 8)}) * {self.num(0.5, 4, 0.5)})",
            f"calc((100vw - {self.length(200, 1400)}) / 2)",
            f"clamp({self.num(0.75, 1.5, 0.125)}rem, {self.num(0.5, 3, 0.1)}vw + "
            f"{self.num(0.5, 1, 0.125)}rem, {self.num(1.5, 4, 0.25)}rem)",
            f"min({self.length(200, 960)}, 100% - 2 * var(--gutter))",
            f"max({self.length(0, 24)}, env(safe-area-inset-left))",
        ])

    def timing_name(self):
        return self.pick(["fade-in", "fade-out", "slide-up", "slide-down", "spin", "pulse",
                          "shimmer", "bounce", "pop", "wiggle"])


# Declarations a component rule draws from: property name and value maker.
def component_properties(g):
    return [
        ("display", lambda: g.pick(["block", "inline-block", "flex", "inline-flex", "grid", "none", "contents"])),
        ("position", lambda: g.pick(["relative", "absolute", "sticky", "fixed", "static"])),
        ("inset", lambda: " ".join(g.length(0, 32) for _ in range(g.pick([1, 2, 4])))),
        ("top", lambda: g.length(-16, 64)),
        ("z-index", lambda: g.pick(["var(--z-dropdown)", "var(--z-modal)", str(g.r.randrange(1, 1100))])),
        ("margin", lambda: " ".join(g.length(0, 48) for _ in range(g.pick([1, 2, 4])))),
        ("margin-block-end", lambda: g.length(0, 32)),
        ("padding", lambda: " ".join(g.length(0, 32) for _ in range(g.pick([1, 2, 4])))),
        ("padding-inline", lambda: f"var(--space-{g.r.randrange(1, 8)})"),
        ("width", lambda: g.pick([g.length(16, 640), g.calc(), "100%", "auto", "fit-content"])),
        ("max-width", lambda: g.pick([g.length(240, 1280), g.calc(), "none"])),
        ("min-height", lambda: g.pick([g.length(16, 320), "100dvh", "0"])),
        ("gap", lambda: g.length(0, 32)),
        ("flex", lambda: g.pick(["1 1 auto", "0 0 auto", "1", "none", f"1 1 {g.length(80, 400)}"])),
        ("align-items", lambda: g.pick(["center", "flex-start", "flex-end", "stretch", "baseline"])),
        ("justify-content", lambda: g.pick(["space-between", "center", "flex-end", "space-around"])),
        ("grid-template-columns", lambda: g.pick([
            f"repeat(auto-fill, minmax({g.length(120, 320)}, 1fr))",
            f"repeat({g.r.randrange(2, 7)}, 1fr)", f"{g.length(120, 320)} 1fr auto",
            "[full-start] minmax(1rem, 1fr) [content-start] minmax(0, 60rem) [content-end] minmax(1rem, 1fr) [full-end]"])),
        ("font-size", lambda: g.pick([g.length(11, 40), g.calc(), "var(--font-size-sm)", "inherit"])),
        ("font-weight", lambda: g.pick(["400", "500", "600", "700", "bold", "var(--font-weight-medium)"])),
        ("line-height", lambda: g.pick([g.num(1, 2, 0.05), "var(--line-height-tight)", "normal"])),
        ("letter-spacing", lambda: f"{g.num(-0.05, 0.1, 0.005)}em"),
        ("text-transform", lambda: g.pick(["uppercase", "none", "capitalize"])),
        ("white-space", lambda: g.pick(["nowrap", "normal", "pre-wrap"])),
        ("text-overflow", lambda: "ellipsis"),
        ("color", g.color),
        ("background", lambda: g.pick([g.color(), g.gradient(),
                                       f"{g.color()} url(\"../img/{g.pick(['noise', 'dots', 'grain', 'wave'])}.svg\") no-repeat center / cover",
                                       f"url(data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmci{g.r.randrange(10**6)}) 0 0 / {g.length(8, 32)}"])),
        ("background-color", g.color),
        ("background-image", g.gradient),
        ("border", lambda: f"{g.num(0, 3)}px {g.pick(['solid', 'dashed', 'dotted'])} {g.color()}"),
        ("border-bottom", lambda: f"1px solid {g.color()}"),
        ("border-radius", lambda: g.pick([g.length(0, 24), "var(--radius-md)", "50%", "9999px"])),
        ("box-shadow", lambda: g.pick([g.shadow(), "none", "var(--shadow-lg)"])),
        ("outline", lambda: f"{g.num(1, 3)}px solid {g.color()}"),
        ("outline-offset", lambda: g.length(0, 4)),
        ("opacity", lambda: g.num(0, 1, 0.05)),
        ("transform", lambda: g.pick([f"translateY({g.length(-24, 24)})",
                                      f"translate3d({g.length(-8, 8)}, {g.length(-8, 8)}, 0)",
                                      f"rotate({g.r.randrange(-180, 181)}deg) scale({g.num(0.8, 1.2, 0.01)})",
                                      f"scale({g.num(0.9, 1.1, 0.01)})"])),
        ("transition", g.transition),
        ("animation", lambda: f"{g.timing_name()} {g.r.randrange(100, 2000, 50)}ms {g.pick(['ease-out', 'linear', 'infinite', 'both'])}"),
        ("cursor", lambda: g.pick(["pointer", "default", "not-allowed", "grab"])),
        ("overflow", lambda: g.pick(["hidden", "auto", "clip", "visible"])),
        ("content", lambda: g.pick(CONTENT_STRINGS)),
        ("pointer-events", lambda: g.pick(["none", "auto"])),
        ("user-select", lambda: "none"),
        ("aspect-ratio", lambda: g.pick(["16 / 9", "4 / 3", "1", "3/2"])),
        ("object-fit", lambda: g.pick(["cover", "contain"])),
        ("filter", lambda: f"drop-shadow(0 {g.length(0, 8)} {g.length(0, 16)} {g.color()}) blur({g.num(0, 4)}px)"),
        ("backdrop-filter", lambda: f"saturate({g.r.randrange(100, 200)}%) blur({g.num(2, 20)}px)"),
        ("font-family", lambda: g.pick(["var(--font-sans)", "var(--font-mono)",
                                        "\"Source Serif\", Georgia, 'Times New Roman', serif"])),
        ("--_local-gap", lambda: g.length(0, 32)),
        ("--_accent", g.color),
    ]

# Properties that still carry vendor prefixes in older browsers.
PREFIXED = {
    "transition": ["-webkit-", "-o-"],
    "transform": ["-webkit-", "-ms-"],
    "user-select": ["-webkit-", "-moz-", "-ms-"],
    "backdrop-filter": ["-webkit-"],
    "appearance": ["-webkit-", "-moz-"],
}


def block(selector, decls, indent=""):
    inner = "".join(f"{indent}  {d}\n" for d in decls)
    return f"{indent}{selector} {{\n{inner}{indent}}}\n"


def make_css(g):
    out = []
    w = out.append
    w("/*!\n * Northwind UI — application styles\n * © 2019–2024 Northwind Studio. "
      "Alle Rechte vorbehalten.\n */\n")
    w("@charset \"UTF-8\";\n")
    w("@import url(\"vendor/icons.css\") layer(vendor);\n")
    w("@import \"print.css\" print;\n")
    w("@layer reset, base, layout, components, utilities;\n\n")

    # Fonts.
    for family, slug in FONTS:
        for weight, style in [(400, "normal"), (400, "italic"), (600, "normal"), (700, "normal")]:
            for subset, urange in zip(["latin", "latin-ext", "cyrillic", "cjk"], UNICODE_RANGES):
                w("@font-face {\n")
                w(f"  font-family: \"{family}\";\n  font-style: {style};\n  font-weight: {weight};\n")
                w("  font-display: swap;\n")
                w(f"  src: local(\"{family}\"), url(../fonts/{slug}-{subset}-{weight}"
                  f"{'-italic' if style == 'italic' else ''}.woff2) format(\"woff2\"),\n")
                w(f"    url('../fonts/{slug}-{subset}-{weight}.woff') format('woff');\n")
                w(f"  unicode-range: {urange};\n}}\n")
    w("\n")

    # Design tokens.
    w(":root {\n")
    for name in PALETTE:
        for shade in SHADES:
            w(f"  --color-{name}-{shade}: {g.hex_color()};\n")
    for i in range(1, 9):
        w(f"  --space-{i}: {i * 0.25:g}rem;\n")
    for i, size in enumerate(["xs", "sm", "md", "lg", "xl", "2xl", "3xl"]):
        w(f"  --font-size-{size}: {g.calc() if i > 3 else f'{0.75 + i * 0.125:g}rem'};\n")
    w("  --font-sans: Inter, system-ui, -apple-system, \"Segoe UI\", Roboto, sans-serif;\n")
    w("  --font-mono: \"Fira Code\", ui-monospace, SFMono-Regular, Menlo, monospace;\n")
    w("  --line-height-tight: 1.25;\n  --font-weight-medium: 500;\n  --gutter: 1.5rem;\n")
    for name in ["sm", "md", "lg", "xl"]:
        w(f"  --radius-{name}: {g.length(2, 16)};\n  --shadow-{name}: {g.shadow()};\n")
    for i, layer in enumerate(["dropdown", "sticky", "fixed", "backdrop", "modal", "popover", "toast"]):
        w(f"  --z-{layer}: {1000 + i * 10};\n")
    w("  --ease-spring: cubic-bezier(.175, .885, .32, 1.275);\n")
    w("  --empty-token:;\n  --json-like: { \"a\": [1, 2] };\n}\n\n")
    w("[data-theme=\"dark\"],\n:root:has(#theme-toggle:checked) {\n")
    for name in PALETTE:
        for shade in SHADES[::3]:
            w(f"  --color-{name}-{shade}: {g.hex_color()};\n")
    w("  color-scheme: dark;\n}\n\n")

    # Reset.
    w("@layer reset {\n")
    reset = [
        ("*,\n  *::before,\n  *::after", ["box-sizing: border-box;"]),
        ("html", ["-webkit-text-size-adjust: 100%;", "-moz-text-size-adjust: 100%;",
                  "text-size-adjust: 100%;", "line-height: 1.15;", "tab-size: 4;"]),
        ("body", ["margin: 0;", "min-height: 100vh;", "text-rendering: optimizeSpeed;"]),
        ("h1, h2, h3, h4, h5, h6, p, figure, blockquote, dl, dd", ["margin: 0;"]),
        ("ul[role=\"list\"],\n  ol[role='list']", ["list-style: none;", "padding: 0;"]),
        ("img,\n  picture,\n  video,\n  canvas,\n  svg", ["display: block;", "max-width: 100%;"]),
        ("input,\n  button,\n  textarea,\n  select", ["font: inherit;", "color: inherit;"]),
        ("button,\n  [type=\"button\"],\n  [type=\"reset\"],\n  [type=\"submit\"]",
         ["-webkit-appearance: button;", "appearance: button;"]),
        ("button::-moz-focus-inner", ["border-style: none;", "padding: 0;"]),
        ("[type=\"search\"]", ["-webkit-appearance: textfield;", "outline-offset: -2px;"]),
        ("::-webkit-file-upload-button", ["-webkit-appearance: button;", "font: inherit;"]),
        ("abbr[title]", ["text-decoration: underline dotted;", "-webkit-text-decoration: underline dotted;"]),
        ("b,\n  strong", ["font-weight: bolder;"]),
        ("sub,\n  sup", ["font-size: 75%;", "line-height: 0;", "position: relative;", "vertical-align: baseline;"]),
        ("sub", ["bottom: -.25em;"]),
        ("sup", ["top: -.5em;"]),
        ("table", ["text-indent: 0;", "border-color: inherit;", "border-collapse: collapse;"]),
        ("progress", ["vertical-align: baseline;"]),
        ("summary", ["display: list-item;"]),
        ("[hidden]:not([hidden=\"until-found\"])", ["display: none !important;"]),
        ("a:not([class])", ["text-decoration-skip-ink: auto;"]),
    ]
    for selector, decls in reset:
        w(block(selector, decls, "  "))
    w("}\n\n")

    # Typography.
    w("@layer base {\n")
    w(block("body", ["font-family: var(--font-sans);", "font-size: var(--font-size-md);",
                     f"color: {g.color()};", f"background: {g.color()};",
                     "-webkit-font-smoothing: antialiased;", "-moz-osx-font-smoothing: grayscale;"], "  "))
    for level in range(1, 7):
        w(f"  /* {g.pick(REMARKS)} */\n")
        w(block(f"h{level},\n  .h{level}", [
            f"font-size: clamp({2.75 - level * 0.3:.2f}rem, {4 - level * 0.4:.1f}vw + .5rem, {3.5 - level * 0.35:.2f}rem);",
            f"line-height: {1.1 + level * 0.05:.2f};", f"font-weight: {800 - level * 50};",
            f"margin-block: 0 {g.length(4, 24)};", "text-wrap: balance;"], "  "))
    for selector in ["p", "blockquote", "blockquote::before", "code, kbd, samp, pre", "pre",
                     "pre code", "mark", "small", "hr", "a", "a:hover", "a:focus-visible",
                     "a[href^=\"http\"]:not([href*=\"northwind.example\"])::after",
                     "a[href$=\".pdf\" i]::before", "[lang|=\"de\"] q", ":lang(ja) em",
                     "ul, ol", "li + li", "dl > dt", "abbr[title]", "::selection", "::marker"]:
        decls = [f"{p}: {v()};" for p, v in g.r.sample(component_properties(g), g.r.randrange(2, 6))]
        w(block(selector, decls, "  "))
    w("  q { quotes: \"„\" \"“\" \"‚\" \"‘\"; }\n")
    w("}\n\n")

    # Grid system.
    w("@layer layout {\n")
    w(block(".container,\n  .container-fluid", ["width: 100%;", "padding-inline: calc(var(--gutter) * .5);",
                                                 "margin-inline: auto;"], "  "))
    w(block(".row", ["--gutter-x: 1.5rem;", "--gutter-y: 0;", "display: flex;", "flex-wrap: wrap;",
                     "margin-top: calc(-1 * var(--gutter-y));",
                     "margin-inline: calc(-.5 * var(--gutter-x));"], "  "))
    w(block(".row > *", ["flex-shrink: 0;", "width: 100%;", "max-width: 100%;",
                         "padding-inline: calc(var(--gutter-x) * .5);", "margin-top: var(--gutter-y);"], "  "))
    for infix, bp in [("", 0)] + BREAKPOINTS:
        pad = "  "
        if bp:
            w(f"  @media (min-width: {bp}px) {{\n")
            w(block(".container", [f"max-width: {bp - 36 if bp < 1000 else bp - 60}px;"], "    "))
            pad = "    "
        sfx = f"-{infix}" if infix else ""
        w(block(f".col{sfx}", ["flex: 1 0 0%;"], pad))
        w(block(f".row-cols{sfx}-auto > *", ["flex: 0 0 auto;", "width: auto;"], pad))
        for n in range(1, 7):
            w(block(f".row-cols{sfx}-{n} > *", ["flex: 0 0 auto;", f"width: {100 / n:.8g}%;"], pad))
        for n in range(1, 13):
            w(block(f".col{sfx}-{n}", ["flex: 0 0 auto;", f"width: {100 * n / 12:.8g}%;"], pad))
        for n in range(0, 12):
            w(block(f".offset{sfx}-{n}", [f"margin-left: {100 * n / 12:.8g}%;"], pad))
        for n in range(0, 6):
            w(block(f".g{sfx}-{n},\n{pad}.gx{sfx}-{n}", [f"--gutter-x: {[0, .25, .5, 1, 1.5, 3][n]}rem;"], pad))
        for name, value in [("first", -1), ("last", 6)] + [(str(n), n) for n in range(6)]:
            w(block(f".order{sfx}-{name}", [f"order: {value} !important;"], pad))
        if bp:
            w("  }\n")
    w("}\n\n")

    # Components.
    props = component_properties(g)
    w("@layer components {\n")
    for component in COMPONENTS:
        w(f"  /* ==========================================================================\n"
          f"     {component.replace('-', ' ').title()}\n"
          f"     {g.pick(REMARKS)}\n"
          f"     ========================================================================== */\n")
        base = f".{component}"
        selectors = [base]
        selectors += [f"{base}__{e}" for e in g.r.sample(ELEMENTS, g.r.randrange(3, 7))]
        rules = []
        for sel in selectors:
            rules.append(sel)
            for state in g.r.sample(STATES, g.r.randrange(0, 3)):
                rules.append(sel + state)
        for mod in g.r.sample(MODIFIERS, g.r.randrange(2, 6)):
            rules.append(f"{base}--{mod}")
            if g.chance(0.5):
                rules.append(f"{base}--{mod} {g.pick(selectors[1:])}")
        rules.append(f"{base} + {base}")
        rules.append(f"{base} > {g.pick(selectors[1:])} ~ {g.pick(selectors[1:])}")
        context = g.pick([".theme-dark", "[dir='rtl']", "html.no-js", "body.is-locked"])
        rules.append(f"{context} {base}")
        for rule in rules:
            decls = []
            for prop, value in g.r.sample(props, g.r.randrange(2, 8)):
                text = value()
                for prefix in PREFIXED.get(prop, []) if g.chance(0.5) else []:
                    decls.append(f"{prefix}{prop}: {text};")
                bang = " !important" if g.chance(0.03) else ""
                decls.append(f"{prop}: {text}{bang};")
            if g.chance(0.08):
                decls.append(f"/* {g.pick(REMARKS)} */")
            w(block(rule, decls, "  "))
        if g.chance(0.5):
            w(f"  @container {component} (min-width: {g.r.randrange(20, 60)}rem) {{\n")
            w(block(f"{g.pick(selectors)}", [f"{p}: {v()};" for p, v in g.r.sample(props, 3)], "    "))
            w("  }\n")
        if g.chance(0.4):
            bp = g.pick(BREAKPOINTS)[1]
            w(f"  @media (max-width: {bp - 0.02:.2f}px) {{\n")
            for sel in g.r.sample(selectors, min(3, len(selectors))):
                w(block(sel, [f"{p}: {v()};" for p, v in g.r.sample(props, g.r.randrange(1, 4))], "    "))
            w("  }\n")
        if g.chance(0.25):
            w(f"  @supports ((-webkit-backdrop-filter: none) or (backdrop-filter: none)) {{\n")
            w(block(base, ["-webkit-backdrop-filter: blur(12px);", "backdrop-filter: blur(12px);",
                           f"background-color: {g.color()};"], "    "))
            w("  }\n")
    w("}\n\n")

    # Animations.
    for name in ["fade-in", "fade-out", "slide-up", "slide-down", "spin", "pulse", "shimmer",
                 "bounce", "pop", "wiggle"]:
        for prefix in ["-webkit-", ""]:
            w(f"@{prefix}keyframes {name} {{\n")
            stops = sorted(g.r.sample(range(1, 100), g.r.randrange(0, 3)))
            for stop in ["from"] + [f"{s}%" for s in stops] + ["to"]:
                w(block(stop, [f"opacity: {g.num(0, 1, 0.1)};",
                               f"{prefix}transform: translate3d(0, {g.length(-20, 20)}, 0) rotate({g.r.randrange(0, 361)}deg);"], "  "))
            w("}\n")
    w("\n")

    # Utilities.
    w("@layer utilities {\n")
    for infix, bp in [("", 0)] + BREAKPOINTS:
        pad = "  "
        if bp:
            w(f"  @media (min-width: {bp}px) {{\n")
            pad = "    "
        sfx = f"-{infix}" if infix else ""
        for value in ["none", "inline", "inline-block", "block", "grid", "flex", "inline-flex", "table"]:
            w(block(f".d{sfx}-{value}", [f"display: {value} !important;"], pad))
        for short, prop in [("m", "margin"), ("p", "padding")]:
            for side, props_ in [("", [""]), ("t", ["-top"]), ("b", ["-bottom"]), ("s", ["-left"]),
                                 ("e", ["-right"]), ("x", ["-left", "-right"]), ("y", ["-top", "-bottom"])]:
                for key, value in SPACING:
                    if short == "p" and key == "auto":
                        continue
                    w(block(f".{short}{side}{sfx}-{key}", [f"{prop}{p}: {value} !important;" for p in props_], pad))
        for value in ["start", "end", "center", "between", "around", "evenly"]:
            real = {"start": "flex-start", "end": "flex-end", "between": "space-between",
                    "around": "space-around", "evenly": "space-evenly"}.get(value, value)
            w(block(f".justify-content{sfx}-{value}", [f"justify-content: {real} !important;"], pad))
        # Escaped class names as utility-first frameworks emit them.
        variant = infix + "\\:" if infix else ""
        for frac in ["1\\/2", "1\\/3", "2\\/3", "1\\/4", "3\\/4", "full"]:
            width = g.calc() if frac == "full" else f"{g.r.randrange(10, 100)}%"
            w(block(f".{variant}w-{frac}", [f"width: {width};"], pad))
        w(block(f".{variant}hover\\:bg-{g.pick(PALETTE)}:hover", [f"background-color: {g.color()};"], pad))
        w(block(f".\\31 0{sfx}", ["z-index: 10;"], pad))
        if bp:
            w("  }\n")
    for name in PALETTE:
        for shade in SHADES:
            w(block(f".text-{name}-{shade}", [f"color: var(--color-{name}-{shade}) !important;"], "  "))
            w(block(f".bg-{name}-{shade}", [f"--bg-opacity: 1;",
                                             f"background-color: rgb(from var(--color-{name}-{shade}) r g b / var(--bg-opacity)) !important;"], "  "))
    for i in range(0, 101, 5):
        w(block(f".opacity-{i}", [f"opacity: {i / 100:g} !important;"], "  "))
    w(block(".visually-hidden,\n  .visually-hidden-focusable:not(:focus):not(:focus-within)", [
        "position: absolute !important;", "width: 1px !important;", "height: 1px !important;",
        "padding: 0 !important;", "margin: -1px !important;", "overflow: hidden !important;",
        "clip: rect(0, 0, 0, 0) !important;", "white-space: nowrap !important;",
        "border: 0 !important;"], "  "))
    w("}\n\n")

    # Feature and preference queries.
    w("@media (prefers-reduced-motion: reduce) {\n")
    w(block("*,\n  *::before,\n  *::after", ["animation-duration: .01ms !important;",
                                             "animation-iteration-count: 1 !important;",
                                             "transition-duration: .01ms !important;",
                                             "scroll-behavior: auto !important;"], "  "))
    w("}\n")
    w("@media (prefers-color-scheme: dark) and (min-resolution: 2dppx), print and (orientation: landscape) {\n")
    w(block(":root:not([data-theme=\"light\"])", [f"--color-neutral-50: {g.hex_color()};",
                                                   f"--shadow-md: {g.shadow()};"], "  "))
    w("}\n")
    w("@supports not (aspect-ratio: 1) {\n")
    w(block(".ratio::before", ["float: left;", "padding-top: 56.25%;", "content: \"\";"], "  "))
    w("}\n")
    w("@supports selector(:has(*)) {\n")
    w(block(".form:has(:invalid) .form__actions", ["opacity: .5;", "pointer-events: none;"], "  "))
    w("}\n")
    w("@media print {\n")
    w(block("a[href]::after", ["content: \" (\" attr(href) \")\";"], "  "))
    w(block("pre,\n  blockquote", ["border: 1px solid #999;", "page-break-inside: avoid;"], "  "))
    w(block("@page", ["size: a4;", "margin: 2cm 1.5cm;"], "  "))
    w("}\n")
    w("<!-- legacy markers kept by an old build step -->\n")
    return "".join(out)


def make_scss(g):
    out = []
    w = out.append
    w("// Northwind UI — SCSS sources (design-system build)\n")
    w("@use \"sass:math\";\n@use \"sass:map\";\n@use \"sass:color\";\n@use \"sass:list\";\n")
    w("@use \"config\" as cfg with ($enable-shadows: true, $prefix: \"nw-\");\n")
    w("@forward \"tokens\" show $spacers, color-of;\n\n")
    w("$prefix: \"nw-\" !default;\n$enable-shadows: true !default;\n$enable-rtl: false !default;\n")
    w("$grid-columns: 12 !default;\n$grid-gutter-width: 1.5rem !default;\n")
    w("$font-family-base: Inter, system-ui, -apple-system, \"Segoe UI\", sans-serif !default;\n\n")
    w("$breakpoints: (\n" + ",\n".join(f"  {n}: {bp}px" for n, bp in [("xs", 0)] + BREAKPOINTS) + "\n) !default;\n\n")
    w("$theme-colors: (\n" + ",\n".join(f"  \"{n}\": {g.hex_color()}" for n in PALETTE) + "\n) !default;\n\n")
    w("$spacers: (\n" + ",\n".join(f"  {k}: {v}" for k, v in SPACING if k != "auto") + "\n);\n\n")
    w("$primary: map.get($theme-colors, \"primary\");\n$side: if($enable-rtl, right, left);\n\n")
    w("$z-layers: (\"dropdown\": 1000, \"sticky\": 1020, \"modal\": 1055, \"toast\": 1090);\n\n")

    w("/// Minimum width of a breakpoint, or null for the smallest one.\n")
    w("@function breakpoint-min($name, $map: $breakpoints) {\n"
      "  $min: map.get($map, $name);\n"
      "  @return if($min != 0, $min, null);\n}\n\n")
    w("@function rem($px, $base: 16px) {\n  @return math.div($px, $base) * 1rem;\n}\n\n")
    w("@function tint($color, $weight) {\n"
      "  @if $weight < 0 {\n    @error \"Weight must be positive, got #{$weight}.\";\n"
      "  } @else if $weight > 100% {\n    @warn \"Clamping #{$weight} to 100%\";\n"
      "    @return #fff;\n  } @else {\n    @return color.mix(white, $color, $weight);\n  }\n}\n\n")
    w("@function z($layer) {\n  @if not map.has-key($z-layers, $layer) {\n"
      "    @error 'Unknown z-layer `#{$layer}`';\n  }\n  @return map.get($z-layers, $layer);\n}\n\n")

    w("@mixin media-up($name) {\n  $min: breakpoint-min($name);\n  @if $min {\n"
      "    @media (min-width: $min) {\n      @content;\n    }\n  } @else {\n    @content;\n  }\n}\n\n")
    w("@mixin truncate($lines: 1) {\n  @if $lines == 1 {\n    overflow: hidden;\n"
      "    text-overflow: ellipsis;\n    white-space: nowrap;\n  } @else {\n"
      "    display: -webkit-box;\n    -webkit-line-clamp: $lines;\n    -webkit-box-orient: vertical;\n"
      "    overflow: hidden;\n  }\n}\n\n")
    w("@mixin focus-ring($color: map.get($theme-colors, \"primary\"), $width: 2px) {\n"
      "  outline: $width solid rgba($color, .5);\n  outline-offset: math.div($width, 2);\n}\n\n")
    w("@mixin button-variant($background, $border, $hover-background: color.adjust($background, $lightness: -7.5%), $args...) {\n"
      "  color: color-contrast($background);\n  background-color: $background;\n"
      "  border-color: $border;\n  &:hover {\n    background-color: $hover-background;\n  }\n}\n\n")
    w("%visually-hidden {\n  position: absolute !important;\n  width: 1px;\n  height: 1px;\n"
      "  clip: rect(0 0 0 0);\n  overflow: hidden;\n}\n\n")
    w("%card-surface {\n  background: var(--#{$prefix}surface);\n  border-radius: .5rem;\n"
      "  @if $enable-shadows {\n    box-shadow: 0 1px 2px rgba(#000, .08), 0 4px 12px rgba(#000, .06);\n  }\n}\n\n")

    w("// Grid\n")
    w(".#{$prefix}row {\n  display: flex;\n  flex-wrap: wrap;\n  margin-inline: math.div(-$grid-gutter-width, 2);\n\n"
      "  > * {\n    flex-shrink: 0;\n    padding-inline: math.div($grid-gutter-width, 2);\n  }\n}\n\n")
    w("@each $bp, $min in $breakpoints {\n  @include media-up($bp) {\n"
      "    $infix: if($min == 0, \"\", \"-#{$bp}\");\n"
      "    @for $i from 1 through $grid-columns {\n"
      "      .#{$prefix}col#{$infix}-#{$i} {\n        flex: 0 0 auto;\n"
      "        width: math.percentage(math.div($i, $grid-columns));\n      }\n    }\n"
      "    $i: 0;\n    @while $i < $grid-columns {\n"
      "      .#{$prefix}offset#{$infix}-#{$i} { margin-left: math.div($i * 100%, $grid-columns); }\n"
      "      $i: $i + 1;\n    }\n  }\n}\n\n")
    w("@each $name, $value in $theme-colors {\n  .#{$prefix}btn--#{$name} {\n"
      "    @include button-variant($value, $value);\n  }\n  .#{$prefix}text-#{$name} { color: $value !important; }\n}\n\n")

    props = component_properties(g)
    for component in COMPONENTS:
        var = f"${component}"
        w(f"// {component.replace('-', ' ').title()} — {g.pick(REMARKS)}\n")
        w(f"{var}-padding: {g.length(4, 32)} !default;\n")
        bg = g.pick([f"map.get($theme-colors, \"{g.pick(PALETTE)}\")", g.hex_color(), "tint($primary, 20%)"])
        w(f"{var}-bg: {bg} !default;\n")
        w(f"{var}-radius: {g.length(0, 16)};\n\n")
        w(f".#{{$prefix}}{component} {{\n")
        if g.chance(0.4):
            w(f"  @extend %{g.pick(['card-surface', 'visually-hidden'])};\n")
        w(f"  padding: {var}-padding math.div({var}-padding, 2);\n")
        w(f"  background: {var}-bg;\n  border-radius: {var}-radius;\n")
        for prop, value in g.r.sample(props, g.r.randrange(2, 5)):
            w(f"  {prop}: {value()};\n")
        if g.chance(0.5):
            w(f"  #{{$side}}-width: rem({g.r.randrange(1, 40)}px);\n")
        for element in g.r.sample(ELEMENTS, g.r.randrange(2, 5)):
            w(f"\n  &__{element} {{\n")
            for prop, value in g.r.sample(props, g.r.randrange(2, 5)):
                w(f"    {prop}: {value()};\n")
            if g.chance(0.4):
                w(f"    @include truncate({g.r.randrange(1, 4)});\n")
            for state in g.r.sample(STATES, g.r.randrange(0, 2)):
                w(f"\n    &{state} {{\n")
                for prop, value in g.r.sample(props, g.r.randrange(1, 4)):
                    w(f"      {prop}: {value()};\n")
                w("    }\n")
            w("  }\n")
        for mod in g.r.sample(MODIFIERS, g.r.randrange(1, 4)):
            w(f"\n  &--{mod} {{\n")
            w(f"    {var}-bg: tint({var}-bg, {g.r.randrange(5, 60)}%) !global;\n")
            for prop, value in g.r.sample(props, g.r.randrange(1, 4)):
                w(f"    {prop}: {value()};\n")
            w("  }\n")
        w(f"\n  &:focus-visible {{\n    @include focus-ring;\n  }}\n")
        w(f"\n  & + & {{\n    margin-top: {g.length(4, 24)};\n  }}\n")
        w(f"\n  @include media-up({g.pick(BREAKPOINTS)[0]}) {{\n")
        for prop, value in g.r.sample(props, g.r.randrange(1, 4)):
            w(f"    {prop}: {value()};\n")
        w("  }\n")
        if g.chance(0.3):
            w(f"\n  @at-root .theme-dark & {{\n    background: color.scale({var}-bg, $lightness: -{g.r.randrange(10, 60)}%);\n  }}\n")
        if g.chance(0.3):
            w(f"\n  @each $size, $amount in (sm: .75, md: 1, lg: 1.25) {{\n"
              f"    &--#{{$size}} {{ font-size: #{{$amount}}rem; padding: calc(#{{{var}-padding}} * #{{$amount}}); }}\n  }}\n")
        w("}\n\n")
    w("@debug \"built #{list.length(map.keys($theme-colors))} colour themes\";\n")
    return "".join(out)


def make_less(g):
    out = []
    w = out.append
    w("// Northwind UI — Less sources\n")
    w("@import (reference) \"mixins.less\";\n@import (css, optional) url(\"legacy.css\");\n")
    w("@plugin \"plugins/round\";\n\n")
    w("@prefix: nw;\n@font-family-base: Inter, system-ui, \"Segoe UI\", sans-serif;\n")
    w("@grid-columns: 12;\n@grid-gutter: 30px;\n@image-path: \"../img\";\n")
    w("@screen-sm: ~\"(min-width: 576px)\";\n@screen-md: ~\"(min-width: 768px)\";\n")
    w("@screen-lg: ~'(min-width: 992px)';\n")
    for name in PALETTE:
        w(f"@{name}: {g.hex_color()};\n")
    w("@theme-list: primary, secondary, success, danger;\n")
    w("@color-name: primary;\n@selected: @@color-name;\n\n")
    w("@detached-focus: {\n  outline: 2px solid fade(@primary, 50%);\n  outline-offset: 2px;\n};\n\n")

    w(".border-radius(@radius: 4px) {\n  -webkit-border-radius: @radius;\n"
      "  -moz-border-radius: @radius;\n  border-radius: @radius;\n}\n\n")
    w(".box-shadow(@shadow) {\n  -webkit-box-shadow: @shadow;\n  box-shadow: @shadow;\n}\n\n")
    w(".text-contrast(@bg) when (lightness(@bg) >= 50%) {\n  color: #111;\n}\n"
      ".text-contrast(@bg) when (lightness(@bg) < 50%) {\n  color: #fff;\n}\n"
      ".text-contrast(@bg) when (default()) and not (iscolor(@bg)) {\n  color: inherit;\n}\n\n")
    w(".button-variant(@color; @background; @border: darken(@background, 5%)) {\n"
      "  color: @color;\n  background-color: @background;\n  border-color: @border;\n"
      "  &:hover,\n  &:focus {\n    background-color: darken(@background, 10%);\n"
      "    border-color: darken(@border, 12%);\n  }\n  &.disabled,\n  &[disabled] {\n"
      "    background-color: fade(@background, 65%);\n  }\n}\n\n")
    w("#ns {\n  .mixin() {\n    color: @primary;\n  }\n  .spacer(@n) {\n    margin: (@n * 4px);\n  }\n}\n\n")
    w(".make-columns(@i: 1) when (@i =< @grid-columns) {\n"
      "  .@{prefix}-col-@{i} {\n    float: left;\n    width: percentage((@i / @grid-columns));\n"
      "    padding-inline: (@grid-gutter / 2);\n  }\n  .make-columns(@i + 1);\n}\n"
      ".make-columns();\n\n")
    w("each(@theme-list, {\n  .@{prefix}-btn-@{value} {\n    .button-variant(#fff; @@value);\n  }\n});\n\n")

    props = component_properties(g)
    for component in COMPONENTS:
        var = f"@{component}"
        w(f"// {component.replace('-', ' ').title()} — {g.pick(REMARKS)}\n")
        w(f"{var}-padding: {g.length(4, 32)};\n{var}-bg: {g.pick(['@' + g.pick(PALETTE), g.hex_color(), 'lighten(@' + g.pick(PALETTE) + ', 20%)'])};\n")
        w(f"{var}-radius: {g.length(0, 12)};\n\n")
        w(f".@{{prefix}}-{component} {{\n")
        w(f"  .border-radius({var}-radius);\n  padding: {var}-padding (({var}-padding / 2));\n")
        w(f"  background: {var}-bg url(\"@{{image-path}}/{component}/bg.png\") no-repeat;\n")
        w(f"  .text-contrast({var}-bg);\n")
        if g.chance(0.4):
            w(f"  &:extend(.{g.pick(COMPONENTS)} all);\n")
        for prop, value in g.r.sample(props, g.r.randrange(2, 5)):
            w(f"  {prop}: {value()};\n")
        w(f"  width: ~\"calc(100% - @{{grid-gutter}})\";\n")
        if g.chance(0.3):
            w(f"  @property-name: {g.pick(['margin', 'padding'])}-top;\n  @{{property-name}}: {g.length(0, 24)};\n")
        for element in g.r.sample(ELEMENTS, g.r.randrange(2, 5)):
            w(f"\n  &-{element} {{\n")
            for prop, value in g.r.sample(props, g.r.randrange(2, 5)):
                w(f"    {prop}: {value()};\n")
            if g.chance(0.3):
                w(f"    .box-shadow(0 {g.length(0, 8)} {g.length(0, 16)} fade(@{g.pick(PALETTE)}, {g.r.randrange(10, 60)}%));\n")
            if g.chance(0.2):
                w(f"    #ns > .spacer({g.r.randrange(1, 6)});\n")
            for state in g.r.sample(STATES, g.r.randrange(0, 2)):
                w(f"\n    &{state} {{\n")
                for prop, value in g.r.sample(props, g.r.randrange(1, 4)):
                    w(f"      {prop}: {value()};\n")
                w("    }\n")
            w("  }\n")
        for mod in g.r.sample(MODIFIERS, g.r.randrange(1, 4)):
            w(f"\n  &--{mod} {{\n    .button-variant(#fff; darken({var}-bg, {g.r.randrange(2, 30)}%));\n")
            for prop, value in g.r.sample(props, g.r.randrange(1, 3)):
                w(f"    {prop}: {value()};\n")
            w("  }\n")
        w(f"\n  &:focus-visible {{\n    @detached-focus();\n  }}\n")
        w(f"\n  @media @screen-{g.pick(['sm', 'md', 'lg'])} {{\n")
        for prop, value in g.r.sample(props, g.r.randrange(1, 4)):
            w(f"    {prop}: {value()};\n")
        w("  }\n")
        if g.chance(0.3):
            w(f"\n  .mixin-{component}(@a) when (ispixel(@a)) and (@a > {g.r.randrange(0, 20)}) {{\n"
              f"    min-height: @a * 2 !important;\n  }}\n")
        w("}\n\n")
    w("@media print {\n  .@{prefix}-no-print { display: none !important; }\n}\n")
    return "".join(out)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "bench", "fixtures")
    os.makedirs(out_dir, exist_ok=True)
    # Each sheet has its own seed so that editing one generator leaves the
    # other fixtures byte for byte as they were.
    for name, make, seed in [("app.css", make_css, SEED), ("app.scss", make_scss, SEED + 1),
                             ("app.less", make_less, SEED + 2)]:
        text = make(Gen(seed))
        with open(os.path.join(out_dir, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        print(f"{name}: {len(text.encode('utf-8'))} bytes")


if __name__ == "__main__":
    main()
