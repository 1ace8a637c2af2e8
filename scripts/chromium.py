"""Headless Chromium under Selenium, as the page tests, the benchmark and the
screenshot script use it (Debian's chromium, chromium-driver and
python3-selenium: `scripts/install-deps.sh browser`)."""

import contextlib
import os
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update",
         "--disable-sync"]


@contextlib.contextmanager
def chromium(width=1280, height=900):
    """A fresh headless Chromium with its own profile, closed on exit; the
    console log is kept for `driver.get_log("browser")`."""
    with tempfile.TemporaryDirectory(prefix="om-chromium-") as profile:
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in FLAGS + ["--window-size=%d,%d" % (width, height),
                             "--user-data-dir=" + profile]:
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"),
                                  options=options)
        try:
            yield driver
        finally:
            driver.quit()


def wait_ready(driver, timeout=60):
    """Waits until the page of om-eval --format=html has painted its tree and
    built its index."""
    from selenium.webdriver.support.ui import WebDriverWait
    WebDriverWait(driver, timeout).until(
        lambda d: d.execute_script("return !!(window.omView && window.omView.ready)"))
