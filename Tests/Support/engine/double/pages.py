"""The dashboard pages the double builds: three pages that link to each other and pick their
language from the page storage key `tarnwick.locale`."""
import os

PAGES = {
    "index.html": ("Overview", "Обзор", "All projects are measured.", "Все проекты измерены."),
    "projects.html": ("Projects", "Проекты", "3 projects, 1 finding.", "3 проекта, 1 замечание."),
    "machine.html": ("Machine", "Компьютер", "Disk 41% used.", "Диск занят на 41%."),
}

TEMPLATE = """<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Tarnwick: {title_en}</title>
<script>
(function () {{
  var lang = "en";
  try {{ lang = localStorage.getItem("tarnwick.locale") === "ru" ? "ru" : "en"; }} catch (e) {{}}
  document.documentElement.lang = lang;
}})();
function choose(lang) {{
  localStorage.setItem("tarnwick.locale", lang);
  location.reload();
}}
</script>
<style>
body {{ font: 15px sans-serif; margin: 24px; color: #1d2430; }}
html[lang=en] .ru, html[lang=ru] .en {{ display: none; }}
nav a {{ margin-right: 12px; }}
</style>
</head>
<body>
<nav>{nav}</nav>
<h1><span class="en">{title_en}</span><span class="ru">{title_ru}</span></h1>
<p><span class="en">{body_en}</span><span class="ru">{body_ru}</span></p>
<p><button onclick="choose('en')">English</button> <button onclick="choose('ru')">Русский</button></p>
<p><a href="https://example.org/tarnwick">project site</a></p>
</body>
</html>
"""


def index_path(home):
    return os.path.join(home, "dashboard", "index.html")


def _nav():
    links = []
    for name, (title_en, title_ru, _, _) in PAGES.items():
        links.append('<a href="%s"><span class="en">%s</span><span class="ru">%s</span></a>'
                     % (name, title_en, title_ru))
    return "".join(links)


def write(home):
    folder = os.path.dirname(index_path(home))
    os.makedirs(folder, exist_ok=True)
    for name, (title_en, title_ru, body_en, body_ru) in PAGES.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(TEMPLATE.format(title_en=title_en, title_ru=title_ru, body_en=body_en,
                                    body_ru=body_ru, nav=_nav()))
