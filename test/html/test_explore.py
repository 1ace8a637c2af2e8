"""Exploring a model on the HTML page: previews, expanding and collapsing,
the filter, hex per value, the details panel and narrow and wide windows."""

import contextlib
import re

import pytest
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

from test_page import errors, item, open_page, search, selected_path


def button(browser, name):
    """The one button whose accessible name is `name`."""
    found = [b for b in browser.find_elements(By.TAG_NAME, "button")
             if b.text.strip() == name or b.get_attribute("aria-label") == name]
    found = [b for b in found if b.accessible_name == name]
    assert len(found) == 1, "%d buttons %r" % (len(found), name)
    return found[0]


def settle(browser):
    """Waits until an expansion under way has ended."""
    WebDriverWait(browser, 30).until(
        lambda b: not b.execute_script("return omView.expanding"))


def rows(browser):
    return browser.execute_script("return omView.rows()")


def expanded(browser):
    return [row_text(e).split(":")[0] for e in
            browser.find_elements(By.CSS_SELECTOR, "[role=treeitem][aria-expanded=true]")]


def row_text(li):
    """The row of `li` as it reads: what is displayed, a key with its colon."""
    return li.parent.execute_script("""
        return [...arguments[0].firstChild.children]
          .filter((e) => getComputedStyle(e).display !== 'none' && e.textContent)
          .map((e) => e.innerText + (e.classList.contains('key') ? ':' : '')).join(' ');""", li)


def details(browser):
    panel = browser.find_element(By.CSS_SELECTOR, "[role=region][aria-label=Details]")
    facts = dict(zip([e.text for e in panel.find_elements(By.TAG_NAME, "dt")],
                     [e.text for e in panel.find_elements(By.TAG_NAME, "dd")]))
    tables = {}
    for table in panel.find_elements(By.TAG_NAME, "table"):
        title = table.find_element(By.XPATH, "preceding-sibling::h3[1]").text
        tables[title] = [[td.text for td in tr.find_elements(By.TAG_NAME, "td")]
                         for tr in table.find_elements(By.CSS_SELECTOR, "tbody tr")]
    return panel, facts, tables


@contextlib.contextmanager
def window(browser, width, height=800):
    browser.set_window_size(width, height)
    try:
        yield
    finally:
        browser.set_window_size(1280, 900)


def test_collapsed_rows_show_previews(browser, pages):
    open_page(browser, pages["soc"])
    cpu0 = item(browser, "cpu0")
    assert row_text(cpu0) == \
        'cpu0: CPU {name: "core_cpu0", hart: 0, alu: SoC/cpu0:Core>regs[0].valid, \u2026}'
    assert row_text(item(browser, "memory_map")) == \
        "memory_map: list [2] [[0, 65536], [65536, 1048576]]"
    cpu0.click()
    assert row_text(cpu0) == "cpu0: CPU 4 fields"
    assert row_text(item(browser, "l1")) == "l1: Cache {size_bytes: 32768, ways: 4}"
    open_page(browser, pages["model"])
    assert row_text(item(browser, "cores")) == "cores: list [2] [Leaf, Leaf]"
    assert row_text(item(browser, "deep")) == "deep: Deep1 {\u2026}"
    assert row_text(item(browser, "many")).startswith("many: list [450] [0, 3, 6, ")


def test_expand_all_collapse_all_and_a_subtree(browser, pages):
    open_page(browser, pages["model"])
    button(browser, "Expand all").click()
    settle(browser)
    assert browser.find_elements(By.CSS_SELECTOR, "#tree [aria-expanded=false]") == []
    assert item(browser, "needle").is_displayed()
    # Long lists still come a page at a time.
    assert "200 more of 250" in browser.find_element(By.CSS_SELECTOR, "#tree .more").text
    button(browser, "Collapse all").click()
    assert expanded(browser) == ["Chip 23 fields"]
    # `*` expands the selected row's subtree only.
    item(browser, "deep").click()
    item(browser, "deep").send_keys(Keys.ARROW_LEFT, "*")
    settle(browser)
    assert expanded(browser) == ["Chip 23 fields", "deep", "d", "d"]
    assert item(browser, "needle").is_displayed()
    assert item(browser, "cores").get_attribute("aria-expanded") == "false"
    assert errors(browser) == []


def test_expanding_a_large_model_goes_a_slice_at_a_time(browser, pages):
    open_page(browser, pages["tree"])
    # The click returns after one slice; the rest follows in later tasks.
    first = browser.execute_script(
        "document.getElementById('expand-all').click(); return omView.rows()")
    assert first < 1000
    settle(browser)
    assert 5000 <= rows(browser) < 6000
    assert "Expand all again for more" in browser.find_element(By.ID, "status").text
    button(browser, "Expand all").click()
    settle(browser)
    assert 10000 <= rows(browser) < 12000
    button(browser, "Collapse all").click()
    assert rows(browser) == 2
    assert errors(browser) == []


def test_very_deep_nesting_stops_at_a_depth(browser, pages):
    # Browsers fail on documents nested some thousands deep: rows stop at 400
    # levels, and the deepest row's fields are in the details.
    open_page(browser, pages["deep"] + "#D0" + ".d" * 2400)
    assert selected_path(browser) == "D0" + ".d" * 400
    assert "400 levels deep" in browser.find_element(By.CSS_SELECTOR, ".selected > .row").text
    assert details(browser)[2]["Fields"] == [["d", "!om.class.type<@D401>", "D401"]]
    button(browser, "Expand all").click()
    settle(browser)
    assert rows(browser) == 401
    assert errors(browser) == []


def test_filter_keeps_matches_and_their_ancestors(browser, pages):
    open_page(browser, pages["model"])
    item(browser, "cores").click()
    search(browser, "needle")
    before = expanded(browser)
    toggle = button(browser, "Filter")
    toggle.click()
    settle(browser)
    assert toggle.get_attribute("aria-pressed") == "true"
    shown = [e.text for e in browser.find_elements(By.CSS_SELECTOR, "#tree .key")]
    assert shown == ["deep", "d", "d", "needle"]
    assert "hit" in item(browser, "needle").get_attribute("class")
    # A new search filters again, into a later page of a long list.
    search(browser, "1347")
    settle(browser)
    assert [e.text for e in browser.find_elements(By.CSS_SELECTOR, "#tree .key")] == \
        ["many", "[449]"]
    assert selected_path(browser) == "Chip.many[449]"
    search(browser, "no such thing")
    assert rows(browser) == 1
    toggle.click()
    assert toggle.get_attribute("aria-pressed") == "false"
    assert expanded(browser) == before
    assert len(browser.find_elements(By.CSS_SELECTOR, "#tree > li > ul > li")) == 23
    assert errors(browser) == []


def test_filter_and_search_on_a_large_model(browser, pages):
    open_page(browser, pages["tree"])
    assert search(browser, "n.3.4.5") == "1 of 111"
    before = rows(browser)
    button(browser, "Filter").click()
    settle(browser)
    items = browser.find_elements(By.CSS_SELECTOR, "#tree [role=treeitem]")
    assert len(items) < 400
    # Every row matches or leads to a match.
    assert all("hit" in li.get_attribute("class") or li.get_attribute("aria-expanded") == "true"
               for li in items)
    assert len(browser.find_elements(By.CSS_SELECTOR, "#tree .hit")) == 111
    button(browser, "Filter").click()
    assert rows(browser) == before


def test_hex_per_value(browser, pages):
    open_page(browser, pages["model"])
    size = item(browser, "size").find_element(By.CSS_SELECTOR, "[data-kind=integer]")
    big = item(browser, "big").find_element(By.CSS_SELECTOR, "[data-kind=integer]")
    assert size.text == "4096"
    assert size.get_attribute("title") == "0x1000 = 4096"
    assert big.text == "1267650600228229401496703205376"
    size.click()
    assert (size.text, big.text) == ("0x1000", "1267650600228229401496703205376")
    item(browser, "big").find_element(By.CSS_SELECTOR, ".key").click()
    browser.switch_to.active_element.send_keys(Keys.ENTER)
    assert big.text == "0x1" + "0" * 25
    size.click()
    assert size.text == "4096"
    # The global toggle sets every integer, those switched one by one too.
    toggle = button(browser, "hex")
    toggle.click()
    assert toggle.get_attribute("aria-pressed") == "true"
    assert (size.text, big.text) == ("0x1000", "0x1" + "0" * 25)
    toggle.click()
    assert (size.text, big.text) == ("4096", "1267650600228229401496703205376")
    assert item(browser, "flag").find_elements(By.CSS_SELECTOR, "[data-kind=integer]") == []


@pytest.mark.parametrize("path, facts, tables", [
    ("Chip.cpu1.l1",
     {"Class": "Cache", "Type": "!om.class.type<@Cache>", "Created at": "soc.mlir:27:9"},
     {"Parameters": [["size_kb", "!om.integer", "32"], ["ways", "!om.integer", "4"]],
      "Fields": [["size_bytes", "!om.integer", "32768"], ["ways", "!om.integer", "4"]]}),
    ("Chip.cpu1",
     {"Class": "CPU", "Created at": "soc.mlir:52:11"},
     {"Parameters": [["name", "!om.string", '"cpu1"'], ["hart", "!om.integer", "1"],
                     ["base", "!om.basepath", "empty base path"],
                     ["alu", "!om.frozenpath", "SoC/cpu1:Core>regs[0].valid"]]}),
    ("Chip",
     {"Class": "Chip", "Created at": "instantiated by the caller"},
     {"Parameters": [["base", "!om.basepath", "empty base path"],
                     ["frozen", "!om.frozenbasepath", "empty base path"]]}),
    ("Chip.memory_map[1][0]",
     {"Type": "!om.integer", "Decimal": "65536", "Hexadecimal": "0x10000"}, {}),
])
def test_details_panel(browser, pages, path, facts, tables):
    open_page(browser, pages["soc"] + "#" + path)
    panel, shown, shown_tables = details(browser)
    assert path in panel.text
    assert {k: shown.get(k) for k in facts} == facts
    for title, table in tables.items():
        assert shown_tables[title] == table


def test_details_of_the_test_model(browser, pages):
    open_page(browser, pages["model"] + "#Chip.a.peer")
    _, facts, tables = details(browser)
    assert re.fullmatch(r"model\.mlir:\d+:\d+", facts["Created at"].rsplit("/", 1)[-1])
    # A hostile actual is text, and an object actual links to its place.
    assert tables["Parameters"] == [
        ["name", "!om.string", '"<img src=x onerror=\\"window.omPwned = 2\\">"'],
        ["peer", "!om.class.type<@Node>", "\u2192 Chip.a"]]
    panel = browser.find_element(By.ID, "details")
    panel.find_element(By.XPATH, ".//button[text()='\u2192 Chip.a']").click()
    assert selected_path(browser) == "Chip.a"
    assert browser.find_elements(By.TAG_NAME, "img") == []
    assert browser.execute_script("return window.omPwned") is None
    # A field declared `!om.any` has the type of its value, an element of a
    # list the list's element type.
    open_page(browser, pages["model"] + "#Chip.anything")
    assert details(browser)[1]["Type"] == "!om.integer"
    open_page(browser, pages["model"] + "#Chip.cores[1]")
    _, facts, tables = details(browser)
    assert facts["Type"] == "!om.class.type<@Leaf>"
    assert tables["Parameters"] == [["n", "!om.integer", "4096"], ["tag", "!om.string", '"core1"']]
    # Over other data than the table was written for, the table is left out.
    open_page(browser, pages["anchors"] + "#Chip.cores[1]")
    _, facts, tables = details(browser)
    assert "Created at" not in facts and facts["Class"] == "Core"
    assert errors(browser) == []


def test_narrow_and_wide_windows(browser, pages):
    no_sideways = "return document.documentElement.scrollWidth <= innerWidth"
    with window(browser, 600):
        open_page(browser, pages["model"])
        assert browser.execute_script(no_sideways)
        classes = browser.find_element(By.ID, "classes")
        assert not classes.is_displayed()
        toggle = button(browser, "Classes")
        toggle.click()
        assert classes.is_displayed() and toggle.get_attribute("aria-expanded") == "true"
        classes.find_elements(By.CSS_SELECTOR, "#class-list button")[0].click()
        classes.find_element(By.CSS_SELECTOR, "#class-object-list button").click()
        assert not classes.is_displayed()
        # Only a row with a very long value is wider than the tree, and a
        # preview is cut to the row.
        button(browser, "Expand all").click()
        settle(browser)
        wide = browser.execute_script("""
            const tree = document.getElementById('tree'), right = tree.getBoundingClientRect().right;
            return [...tree.querySelectorAll('.row')].filter((r) => r.scrollWidth > r.clientWidth ||
                r.getBoundingClientRect().right > right).map((r) => r.textContent.slice(0, 12));""")
        assert wide == ['long"</scrip']
        button(browser, "Collapse all").click()
        open_page(browser, pages["soc"])
        assert browser.execute_script(no_sideways)
        preview = item(browser, "cpu0").find_element(By.CSS_SELECTOR, ".preview")
        assert browser.execute_script(
            "return arguments[0].scrollWidth > arguments[0].clientWidth", preview)
    with window(browser, 1600):
        open_page(browser, pages["soc"])
        box = browser.execute_script("""
            const r = (id) => document.getElementById(id).getBoundingClientRect();
            return [r('tree').right, r('details').left, r('details').width, innerWidth];""")
        assert box[0] <= box[1] and box[2] >= 0.4 * box[3]
