"""The built-in copy of the web client, served by the real shell under its own
address: the entry page, its script module and stylesheet, and the fallback
for routes of the web client."""

from conftest import keep_artifact
from harness.network import CONNECT_HOST

BUILT_IN = "quorin://localhost"

FETCH_PAGE = """
<iframe id="frame" src="%(base)s/" style="width: 600px; height: 300px"></iframe>
<script>
const base = '%(base)s';
// A cross-origin fetch only succeeds when the answer allows this page's
// origin, so every answer below also proves "Access-Control-Allow-Origin".
function describe(response, size) {
  return {status: response.status, type: response.headers.get('content-type'), size};
}
async function get(path) {
  const response = await fetch(base + path);
  return describe(response, (await response.arrayBuffer()).byteLength);
}
const framed = new Promise((resolve) => document.getElementById('frame').addEventListener('load', resolve));
addEventListener('load', async () => {
  const result = {};
  try {
    const index = await fetch(base + '/');
    const bytes = await index.arrayBuffer();
    const html = new TextDecoder().decode(bytes);
    result.index = describe(index, bytes.byteLength);
    const page = new DOMParser().parseFromString(html, 'text/html');
    const script = page.querySelector('script[type=module][src]').getAttribute('src');
    const style = page.querySelector('link[rel=stylesheet]').getAttribute('href');
    result.scriptPath = script;
    result.script = await get(script);
    result.style = await get(style);
    result.route = await get('/equipment/devices?x=1#y');
    result.manifest = await get('/manifest.json');
    result.icon = await get('/favicon.ico');
    await framed;
    result.framed = true;
  } catch (error) {
    result.error = String(error);
  }
  report('built-in', result);
});
</script>
""" % {"base": BUILT_IN}


def test_the_built_in_client_is_served_with_its_script_and_stylesheet(launch, web, desktop, tmp_path):
    web.page(CONNECT_HOST, "/", FETCH_PAGE)
    shell = launch()
    shell.wait_window()
    result = web.wait_report("built-in", timeout=120)["data"]
    assert "error" not in result, result
    assert result["index"]["status"] == 200 and result["index"]["type"].startswith("text/html")
    assert result["script"]["status"] == 200 and result["script"]["type"] == "text/javascript"
    assert result["script"]["size"] > 0 and result["scriptPath"].startswith("/assets/")
    assert result["style"]["status"] == 200 and result["style"]["type"] == "text/css"
    assert result["route"]["status"] == 200 and result["route"]["type"].startswith("text/html")
    assert result["route"]["size"] == result["index"]["size"]
    assert result["manifest"]["type"] == "application/json"
    assert result["icon"]["type"] == "image/vnd.microsoft.icon"
    assert result["framed"] is True
    keep_artifact(desktop.screenshot(tmp_path / "built-in.png"), "built-in-content.png")
