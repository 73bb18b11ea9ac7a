"""Desktop notifications in the real shell: desktop_notify shows them on the
session bus's notification server, and a click raises the window and hands the
link to the page."""

import pytest

from harness.network import CONNECT_HOST
from harness.notifications import NotificationServer
from harness.waiting import wait_until

NOTIFY_PAGE = """
<script>
addEventListener('load', async () => {
  await shellBridge.listen('desktop-notification-activated', (event) => report('activated', event.payload));
  const calls = [['第一条', '正文一', '/one'], ['<b>&"', '<b>&"', '/two'], ['', '', '']];
  const results = await Promise.all(calls.map(([title, body, link]) =>
    shellBridge.invoke('desktop_notify', {title, body, link}).then(
      (value) => ({ok: true, value}), (error) => ({ok: false, error, type: typeof error}))));
  report('notified', results);
});
</script>
"""


@pytest.fixture
def notification_server(desktop):
    server = NotificationServer(desktop)
    yield server
    server.close()


def test_three_notifications_and_a_click_on_the_second(launch, web, notification_server):
    web.page(CONNECT_HOST, "/", NOTIFY_PAGE)
    shell = launch()
    shell.wait_window()
    assert web.wait_report("notified", timeout=120)["data"] == [{"ok": True, "value": None}] * 3

    shown = notification_server.notifications()
    assert [(n["summary"], n["body"]) for n in shown] == [
        ("第一条", "正文一"), ('<b>&"', "&lt;b&gt;&amp;&quot;"), ("", "")]
    for notification in shown:
        assert notification["app_name"] == "com.quorin.desktop"
        assert notification["actions"][0] == "default" and len(notification["actions"]) == 2
        assert notification["expire_timeout"] == -1
        assert notification["hints"] == {"desktop-entry": "com.quorin.desktop"}
    assert len({n["id"] for n in shown}) == 3

    shell.close_request()
    wait_until(lambda: not shell.is_viewable(), what="the window to hide")
    notification_server.invoke(shown[1]["id"], token="test-token")
    assert web.wait_report("activated", timeout=30)["data"] == "/two"
    wait_until(shell.is_viewable, what="the window to come forward")


def test_without_a_notification_server_the_call_rejects(launch, web):
    web.page(CONNECT_HOST, "/", NOTIFY_PAGE)
    shell = launch()
    shell.wait_window()
    results = web.wait_report("notified", timeout=120)["data"]
    for result in results:
        assert result["ok"] is False and result["type"] == "string"
        assert result["error"].startswith("Windows API error: ")
