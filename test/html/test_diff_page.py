"""om-diff's page: the new evaluation with the changes listed and marked."""

import json
import subprocess

import pytest
from selenium.webdriver.common.by import By

from chromium import wait_ready
from conftest import TOOLS_DIR


def region(base, size):
    return {"class": "Region", "fields": {"base": base, "size": size}}


@pytest.fixture(scope="module")
def diff_page(tmp_path_factory):
    out = tmp_path_factory.mktemp("diff")
    old = {"class": "Map", "fields": {
        "regions": [region(i * 4096, 4096) for i in range(30)],
        "name": "<img src=x onerror=window.omPwned=1>"}}
    new = json.loads(json.dumps(old))
    regions = new["fields"]["regions"]
    regions.insert(10, region(1, 2))
    regions[20]["fields"]["size"] = 7
    del regions[3]
    new["fields"]["name"] = "</script><script>window.omPwned=1</script>"
    (out / "old.json").write_text(json.dumps(old))
    (out / "new.json").write_text(json.dumps(new, indent=2))
    page = out / "diff.html"
    done = subprocess.run([str(TOOLS_DIR / "om-diff"), str(out / "old.json"),
                           str(out / "new.json"), "--format=html", "-o",
                           str(page)], capture_output=True, text=True)
    assert done.returncode == 1, done.stderr
    return page.as_uri()


def test_changes_are_listed_and_marked(browser, diff_page):
    browser.get(diff_page)
    wait_ready(browser)
    assert [e for e in browser.get_log("browser") if e["level"] == "SEVERE"] == []
    assert browser.execute_script("return window.omPwned") is None
    panel = browser.find_element(By.CSS_SELECTOR, "[aria-label=Changes]")
    assert panel.is_displayed()
    entries = panel.find_elements(By.CSS_SELECTOR, "#change-list li")
    kinds = [(e.get_attribute("data-change"),
              e.find_element(By.CSS_SELECTOR, ".cpath").text) for e in entries]
    assert kinds == [("removed", "Map.regions[3]"),
                     ("added", "Map.regions[9]"),
                     ("changed", "Map.regions[19].size"),
                     ("changed", "Map.name")]
    assert "</script>" in entries[3].text  # model text shown as text
    # The list holding changes is marked; a change's row once revealed.
    regions = browser.find_element(
        By.XPATH, "//*[@role='treeitem'][./div/span[@class='key' and text()='regions']]")
    assert regions.get_attribute("data-change") == "below"
    entries[2].find_element(By.TAG_NAME, "a").click()
    assert browser.execute_script("return window.omView.selectedPath()") == \
        "Map.regions[19].size"
    marked = browser.find_elements(By.CSS_SELECTOR, "[role=treeitem][data-change=changed]")
    assert any(e.find_element(By.CSS_SELECTOR, ".key").text == "size" for e in marked)
    # A removed entry names a path of the old evaluation: no link.
    assert entries[0].find_elements(By.TAG_NAME, "a") == []


def test_an_ordinary_page_has_no_changes(browser, pages):
    browser.get(pages["model"])
    wait_ready(browser)
    assert not browser.find_element(By.ID, "changes").is_displayed()
