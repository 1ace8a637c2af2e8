"""The HTML page of om-eval in headless Chromium."""

import re

import pytest
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

from chromium import wait_ready


def open_page(browser, url):
    browser.get(url)
    wait_ready(browser)


def item(browser, key):
    """The visible tree item whose field name or index is `key`."""
    found = [e for e in browser.find_elements(By.CSS_SELECTOR, "[role=treeitem] > .row > .key")
             if e.text == key]
    assert len(found) == 1, "%d items %r" % (len(found), key)
    return found[0].find_element(By.XPATH, "../..")


def row_text(li):
    return li.find_element(By.CSS_SELECTOR, ".row").text


def selected_path(browser):
    return browser.execute_script("return window.omView.selectedPath()")


def errors(browser):
    return [e for e in browser.get_log("browser") if e["level"] == "SEVERE"]


def search(browser, text):
    box = browser.find_element(By.ID, "search")
    box.clear()
    box.send_keys(text)
    box.send_keys(Keys.ENTER)
    return browser.find_element(By.ID, "hits").text


@pytest.mark.parametrize("page", ["model", "field", "anchors", "bench"])
def test_page_loads_without_errors(browser, pages, page):
    open_page(browser, pages[page])
    assert errors(browser) == []
    root = browser.find_element(By.CSS_SELECTOR, "#tree > [role=treeitem]")
    assert root.get_attribute("aria-expanded") == "true"
    assert browser.find_elements(By.CSS_SELECTOR, "#class-list button")
    assert browser.execute_script("return window.omPwned") is None
    if page == "bench":
        assert browser.title.startswith("Top")
        assert len(browser.find_elements(By.CSS_SELECTOR, "[role=treeitem]")) < 100
        assert re.fullmatch(r"1 of \d{4,}", search(browser, "alu"))
        assert len(browser.find_elements(By.CSS_SELECTOR, "[role=treeitem]")) < 1000


def test_expand_and_collapse(browser, pages):
    open_page(browser, pages["model"])
    deep = item(browser, "deep")
    assert deep.get_attribute("aria-expanded") == "false"
    assert "Deep1" in row_text(deep)
    deep.click()
    assert deep.get_attribute("aria-expanded") == "true"
    d = item(browser, "d")
    assert d.get_attribute("aria-expanded") == "false"
    # Keyboard: right expands, down moves into the children, left goes up
    # and collapses; collapsed children leave the DOM.
    d.click()
    assert d.get_attribute("aria-expanded") == "true"
    d.send_keys(Keys.ARROW_LEFT)
    assert d.get_attribute("aria-expanded") == "false"
    d.send_keys(Keys.ARROW_RIGHT)
    d.send_keys(Keys.ARROW_DOWN)
    assert selected_path(browser) == "Chip.deep.d.d"
    browser.switch_to.active_element.send_keys(Keys.ARROW_LEFT, Keys.ARROW_LEFT)
    assert selected_path(browser) == "Chip.deep.d"
    browser.switch_to.active_element.send_keys(Keys.ARROW_LEFT)
    assert d.get_attribute("aria-expanded") == "false"
    assert not browser.find_elements(By.XPATH, "//span[@class='key' and text()='needle']")
    assert item(browser, "size").get_attribute("aria-expanded") is None


def test_search_reveals_deep_values(browser, pages):
    open_page(browser, pages["model"])
    assert search(browser, "NEEDLE-in") == "1 of 1"
    assert selected_path(browser) == "Chip.deep.d.d.needle"
    assert item(browser, "needle").is_displayed()
    assert browser.current_url.endswith("#Chip.deep.d.d.needle")
    # Class names, path strings, hex and values on a later page of a list.
    for query, path in (("deep3", "Chip.deep.d.d"), ("regs[2]", "Chip.frozen"),
                        ("0x1000", "Chip.size"), ("1347", "Chip.many[449]")):
        search(browser, query)
        assert selected_path(browser) == path, query
    assert "[449]" in [e.text for e in browser.find_elements(By.CSS_SELECTOR, ".key")]
    # Next and previous go round the hits.
    assert search(browser, "core") == "1 of 3"
    browser.find_element(By.ID, "prev").click()
    assert browser.find_element(By.ID, "hits").text == "3 of 3"
    browser.find_element(By.ID, "next").click()
    assert browser.find_element(By.ID, "hits").text == "1 of 3"
    assert search(browser, "no such thing") == "no hits"
    # `/` focuses the search box.
    item(browser, "size").click()
    browser.switch_to.active_element.send_keys("/")
    assert browser.switch_to.active_element.get_attribute("id") == "search"


@pytest.mark.parametrize("page, link, target", [
    ("model", "Chip.shared", "Chip.cores[1]"),
    ("model", "Chip.b", "Chip.a.peer"),
    ("anchors", "Chip.boot", "Chip.cores[1]"),
    # A --field page: paths start at the field, and a link may name the root.
    ("field", "Chip.a.peer.peer", "Chip.a"),
])
def test_reference_reveals_its_target(browser, pages, page, link, target):
    open_page(browser, pages[page])
    browser.execute_script("omView.reveal(arguments[0])", link)
    a = browser.find_element(By.CSS_SELECTOR, ".selected > .row > a.ref")
    assert a.text == "\u2192 " + target
    a.click()
    assert selected_path(browser) == target
    shown = browser.find_element(By.CSS_SELECTOR, ".target")
    assert shown.get_attribute("aria-expanded") is not None and shown.is_displayed()


def test_anchor_cycle(browser, pages):
    open_page(browser, pages["anchors"])
    item(browser, "cores").click()
    item(browser, "[0]").click()
    item(browser, "peer").find_element(By.CSS_SELECTOR, "a.ref").click()
    assert selected_path(browser) == "Chip.cores[1]"
    assert "#o2" in row_text(browser.find_element(By.CSS_SELECTOR, ".target"))


def test_fragment_reopens_the_selection(browser, pages):
    open_page(browser, pages["model"])
    search(browser, "proto-text")
    assert selected_path(browser) == "Chip.odd.toString"
    browser.refresh()
    wait_ready(browser)
    assert selected_path(browser) == "Chip.odd.toString"
    assert item(browser, "toString").is_displayed()
    crumbs = browser.find_element(By.ID, "crumb-path").text.replace("\n", "")
    assert crumbs == "Chip.odd.toString"
    copy = browser.find_element(By.ID, "copy")
    copy.click()
    WebDriverWait(browser, 5).until(lambda b: copy.text == "copied")
    # A shared link into a later page of a list.
    open_page(browser, pages["model"] + "#Chip.many[420]")
    assert selected_path(browser) == "Chip.many[420]"
    assert row_text(item(browser, "[420]")).endswith("1260")
    # Paging in the earlier entries keeps those shown.
    browser.find_element(By.CSS_SELECTOR, "#tree .more").click()
    assert selected_path(browser) == "Chip.many[399]"
    browser.switch_to.active_element.send_keys(Keys.ARROW_DOWN)
    assert selected_path(browser) == "Chip.many[400]"
    keys = [e.text for e in browser.find_elements(By.CSS_SELECTOR, "#tree .index")]
    assert keys[0] == "[200]" and keys[-1] == "[449]" and len(keys) == 250
    assert errors(browser) == []


def test_hex_toggle(browser, pages):
    open_page(browser, pages["model"])
    size = item(browser, "size").find_element(By.CSS_SELECTOR, ".int")
    big = item(browser, "big").find_element(By.CSS_SELECTOR, ".int")
    assert size.text == "4096"
    assert size.get_attribute("title") == "0x1000 = 4096"
    assert big.text == "1267650600228229401496703205376"
    button = browser.find_element(By.ID, "hex")
    button.click()
    assert button.get_attribute("aria-pressed") == "true"
    assert size.text == "0x1000"
    assert big.text == "0x1" + "0" * 25
    button.click()
    assert size.text == "4096"


def test_hostile_strings_are_text(browser, pages):
    open_page(browser, pages["model"])
    script = item(browser, "script").find_element(By.CSS_SELECTOR, ".str").text
    img = item(browser, "img").find_element(By.CSS_SELECTOR, ".str").text
    comment = item(browser, "comment").find_element(By.CSS_SELECTOR, ".str")
    assert script == '"</script><script>window.omPwned = 1</script>"'
    assert img == '"<img src=x onerror=\\"window.omPwned = 2\\">"'
    assert comment.get_attribute("textContent") == '"<!-- \u2028 \u2029 -->"'
    # A long string shows its start until asked for all of it.
    long = item(browser, "long")
    assert long.find_element(By.CSS_SELECTOR, ".str").text.endswith("\u2026")
    long.find_element(By.CSS_SELECTOR, "button.whole").click()
    assert long.find_element(By.CSS_SELECTOR, ".str").text == \
        '"' + 10 * '</script><script>window.omPwned = 1</script>' + '"'
    assert browser.find_elements(By.TAG_NAME, "img") == []
    assert len(browser.find_elements(By.TAG_NAME, "script")) == 5
    assert browser.execute_script("return window.omPwned") is None
    assert errors(browser) == []


def test_member_names_are_plain_names(browser, pages):
    open_page(browser, pages["model"])
    odd = item(browser, "odd")
    assert "constructor" in row_text(odd)
    odd.click()
    assert row_text(item(browser, "__proto__")).endswith("100")
    assert row_text(item(browser, "toString")).endswith('"proto-text"')
    assert row_text(item(browser, "constructor")).endswith("100")
    open_page(browser, pages["model"] + "#Chip.odd.__proto__")
    assert selected_path(browser) == "Chip.odd.__proto__"


def test_class_index(browser, pages):
    open_page(browser, pages["model"])
    counts = {b.find_element(By.CSS_SELECTOR, ".cls").text:
              b.find_element(By.CSS_SELECTOR, ".count").text
              for b in browser.find_elements(By.CSS_SELECTOR, "#class-list button")}
    assert counts == {"Chip": "1", "Deep1": "1", "Deep2": "1", "Deep3": "1",
                      "Leaf": "2", "Node": "2", "constructor": "1"}
    leaf = [b for b in browser.find_elements(By.CSS_SELECTOR, "#class-list button")
            if b.text.startswith("Leaf")][0]
    leaf.click()
    objects = browser.find_elements(By.CSS_SELECTOR, "#class-object-list button")
    assert [b.text for b in objects] == ["Chip.cores[0]", "Chip.cores[1]"]
    objects[1].click()
    assert selected_path(browser) == "Chip.cores[1]"


def test_page_in_a_sandboxed_frame(browser, pages):
    browser.get(pages["frame"])
    browser.switch_to.frame(browser.find_element(By.TAG_NAME, "iframe"))
    wait_ready(browser)
    item(browser, "deep").click()
    assert selected_path(browser) == "Chip.deep"
    assert search(browser, "needle") == "1 of 1"
    browser.switch_to.default_content()
    assert errors(browser) == []
