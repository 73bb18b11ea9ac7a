import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import DesktopUpdateNotice from '../../src/components/DesktopUpdateNotice.vue'
import {
  installFakeShellBridge,
  jsonFetch,
  kLinuxUserAgent,
  kWindowsUserAgent,
  removeFakeShellBridge,
  setUserAgent,
} from '../helpers/fakeShellBridge'

const kCheckDelayMs = 2200
const kProgressEvent = 'desktop-update-progress'
const kNow = new Date('2025-03-01T08:00:00Z')
const offer120 = { version: '1.2.0', url: 'https://quorin.cn/d/setup-1.2.0.exe', sha256: 'ab'.repeat(32), notes: '' }

function deferred() {
  let resolve
  let reject
  const promise = new Promise((res, rej) => {
    resolve = res
    reject = rej
  })
  return { promise, resolve, reject }
}

let wrapper = null

async function mountNotice({
  answers = { desktop_version: '1.1.5', install_desktop_update: () => new Promise(() => {}) },
  userAgent = kWindowsUserAgent,
  fetchMock = jsonFetch(offer120),
  inShell = true,
} = {}) {
  const shell = inShell ? installFakeShellBridge(answers) : null
  setUserAgent(userAgent)
  vi.stubGlobal('fetch', fetchMock)
  wrapper = mount(DesktopUpdateNotice, { attachTo: document.body })
  await flushPromises()
  return { shell, fetchMock }
}

async function runCheck() {
  await vi.advanceTimersByTimeAsync(kCheckDelayMs)
  await flushPromises()
}

const card = () => wrapper.find('.desktop-update-card')
const mask = () => wrapper.find('.desktop-update-mask')
const laterButton = () => wrapper.find('[data-action="later"]')
const primaryButton = () => wrapper.find('[data-action="update"]')
const progressText = () => wrapper.find('.desktop-update-progress-text').text()
const barWidth = () => wrapper.find('.desktop-update-bar').element.style.width

describe('DesktopUpdateNotice', () => {
  // Vue schedules a one-off timer of its own when the first app renders;
  // render once beforehand so that timer counts show only the notice.
  beforeAll(() => mount({ render: () => null }).unmount())

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] })
    vi.setSystemTime(kNow)
  })

  afterEach(() => {
    wrapper?.unmount()
    wrapper = null
    removeFakeShellBridge()
    vi.useRealTimers()
  })

  describe('the check', () => {
    it('does nothing in a plain browser: no subscription, no timer, no request', async () => {
      const { fetchMock } = await mountNotice({ inShell: false })
      expect(vi.getTimerCount()).toBe(0)
      await runCheck()
      expect(fetchMock).not.toHaveBeenCalled()
      expect(mask().exists()).toBe(false)
    })

    it.each([
      ['a macOS', 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15 (KHTML, like Gecko)'],
      ['an Android', 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko)'],
    ])('subscribes inside the shell but checks nothing with %s user agent', async (_, userAgent) => {
      const { shell, fetchMock } = await mountNotice({ userAgent })
      expect(shell.listenerCount(kProgressEvent)).toBe(1)
      await runCheck()
      expect(shell.bridge.invoke).not.toHaveBeenCalled()
      expect(fetchMock).not.toHaveBeenCalled()
    })

    it.each([
      ['Windows', kWindowsUserAgent, 'https://quorin.cn/desktop-version.json'],
      ['the Linux shell', kLinuxUserAgent, 'https://quorin.cn/desktop-version-linux.json'],
    ])('checks on %s, reading that system\'s version file', async (_, userAgent, versionFile) => {
      const { shell, fetchMock } = await mountNotice({ userAgent })
      await runCheck()
      expect(shell.bridge.invoke).toHaveBeenCalledWith('desktop_version', expect.anything())
      expect(fetchMock).toHaveBeenCalledTimes(1)
      const url = new URL(fetchMock.mock.calls[0][0])
      expect(`${url.origin}${url.pathname}`).toBe(versionFile)
    })

    it('waits 2200 ms, then asks the running version and reads the version file uncached', async () => {
      const { shell, fetchMock } = await mountNotice()
      await vi.advanceTimersByTimeAsync(kCheckDelayMs - 1)
      expect(fetchMock).not.toHaveBeenCalled()
      await runCheck()
      expect(shell.bridge.invoke).toHaveBeenCalledWith('desktop_version', expect.anything())
      expect(fetchMock).toHaveBeenCalledTimes(1)
      const [address, init] = fetchMock.mock.calls[0]
      const url = new URL(address)
      expect(`${url.origin}${url.pathname}`).toBe('https://quorin.cn/desktop-version.json')
      expect(url.searchParams.get('ts')).toBe(String(kNow.getTime() + kCheckDelayMs))
      expect(init).toEqual({ cache: 'no-store' })
      await vi.advanceTimersByTimeAsync(60_000)
      expect(fetchMock).toHaveBeenCalledTimes(1)
    })

    it.each([
      ['same version', '1.1.5', { ...offer120, version: '1.1.5' }, false],
      ['older version', '1.1.5', { ...offer120, version: '1.1.4' }, false],
      ['1.1.10 against 1.1.9', '1.1.9', { ...offer120, version: '1.1.10' }, true],
      ['newer version', '1.1.5', offer120, true],
      ['suffix only', '1.2.0', { ...offer120, version: '1.2.0-beta' }, false],
      ['missing url', '1.1.5', { ...offer120, url: undefined }, false],
      ['empty sha256', '1.1.5', { ...offer120, sha256: '' }, false],
      ['missing version', '1.1.5', { ...offer120, version: undefined }, false],
      ['not an object', '1.1.5', null, false],
    ])('%s: card shown is %s', async (_name, running, record, shown) => {
      await mountNotice({
        answers: { desktop_version: running },
        fetchMock: jsonFetch(record),
      })
      await runCheck()
      expect(card().exists()).toBe(shown)
    })

    it.each([
      ['an unsuccessful status', jsonFetch(offer120, { status: 404 })],
      ['a body that is not JSON', jsonFetch(() => { throw new SyntaxError('Unexpected token') })],
      ['a network failure', vi.fn(async () => { throw new TypeError('Failed to fetch') })],
    ])('stays silent on %s', async (_name, fetchMock) => {
      await mountNotice({ fetchMock })
      await runCheck()
      expect(mask().exists()).toBe(false)
    })
  })

  describe('the card', () => {
    it('shows the offer, default notes and the running version', async () => {
      await mountNotice()
      await runCheck()
      expect(card().find('.desktop-update-kicker').text()).toBe('DESKTOP UPDATE')
      expect(card().find('h3').text()).toBe('发现桌面端新版本 1.2.0')
      expect(card().find('.desktop-update-notes').text()).toBe('本次更新包含体验优化和问题修复。')
      expect(card().find('.desktop-update-legacy').exists()).toBe(false)
      expect(card().find('.desktop-update-progress').exists()).toBe(false)
      expect(laterButton().text()).toBe('稍后')
      expect(primaryButton().text()).toBe('立即升级')
      expect(card().find('.desktop-update-footnote').text()).toBe('升级会下载安装包并自动覆盖安装，当前版本 1.1.5')
    })

    it('keeps the line breaks of the notes', async () => {
      await mountNotice({ fetchMock: jsonFetch({ ...offer120, notes: '修复登录\n优化打印' }) })
      await runCheck()
      expect(card().find('.desktop-update-notes').element.textContent).toBe('修复登录\n优化打印')
    })

    it.each([
      ['稍后', () => laterButton().trigger('click')],
      ['a mask click', () => mask().trigger('click')],
    ])('closes on %s until the next page load, storing nothing', async (_name, close) => {
      const setItem = vi.spyOn(Storage.prototype, 'setItem')
      await mountNotice()
      await runCheck()
      await close()
      expect(mask().exists()).toBe(false)
      expect(setItem).not.toHaveBeenCalled()
    })

    it('ignores clicks inside the card', async () => {
      await mountNotice()
      await runCheck()
      await card().trigger('click')
      expect(card().exists()).toBe(true)
    })
  })

  describe('legacy mode', () => {
    it('offers any version above 0.0.0 as a plain download and hides the card', async () => {
      const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function () {
        clicked.push({ href: this.href, download: this.getAttribute('download'), target: this.target, inPage: this.isConnected })
      })
      const clicked = []
      const { shell } = await mountNotice({
        answers: { desktop_version: () => Promise.reject('unknown command') },
        fetchMock: jsonFetch({ ...offer120, version: '0.0.1' }),
      })
      await runCheck()
      expect(card().find('.desktop-update-legacy').text()).toBe(
        '当前桌面端版本较旧，首次升级请下载安装包手动安装；安装 1.0.4 后即可使用在线升级。',
      )
      expect(primaryButton().text()).toBe('下载安装包')
      expect(card().find('.desktop-update-footnote').text()).toBe('首次升级需手动安装一次，之后可在应用内直接升级')

      await primaryButton().trigger('click')
      expect(click).toHaveBeenCalledTimes(1)
      expect(clicked).toEqual([{ href: offer120.url, download: '', target: '_blank', inPage: false }])
      expect(shell.bridge.invoke).not.toHaveBeenCalledWith('install_desktop_update', expect.anything())
      expect(mask().exists()).toBe(false)
    })
  })

  describe('the update', () => {
    it('passes the offer unchanged and stays busy while the shell downloads and installs', async () => {
      const { shell } = await mountNotice()
      await runCheck()
      await primaryButton().trigger('click')
      expect(shell.bridge.invoke).toHaveBeenCalledWith('install_desktop_update', {
        url: offer120.url,
        sha256: offer120.sha256,
      })
      expect(laterButton().attributes('disabled')).toBeDefined()
      expect(primaryButton().attributes('disabled')).toBeDefined()
      expect(primaryButton().text()).toBe('下载中 0%')

      await mask().trigger('click')
      await laterButton().trigger('click')
      expect(card().exists()).toBe(true)

      shell.emit(kProgressEvent, { downloaded: 1572864, total: 3145728 })
      await flushPromises()
      expect(progressText()).toBe('正在下载桌面端更新… 50%')
      expect(primaryButton().text()).toBe('下载中 50%')
      expect(wrapper.find('.desktop-update-size').text()).toBe('1.5 MB / 3.0 MB')
      expect(barWidth()).toBe('50%')

      shell.emit(kProgressEvent, { downloaded: 3145728, total: 3145728, status: 'installing' })
      await flushPromises()
      expect(progressText()).toBe('下载完成，正在启动安装程序…')
      expect(primaryButton().text()).toBe('正在安装…')
      expect(barWidth()).toBe('100%')
      expect(primaryButton().attributes('disabled')).toBeDefined()
    })

    it.each([
      [0, 0, '0%', false],
      [5, 1000, '1%', true],
      [1005, 2000, '50%', true],
      [1010, 2000, '51%', true],
      [2, 3, '67%', true],
      [150, 100, '100%', true],
    ])('%d of %d bytes show %s (sizes shown: %s)', async (downloaded, total, percent, sizesShown) => {
      const { shell } = await mountNotice()
      await runCheck()
      await primaryButton().trigger('click')
      shell.emit(kProgressEvent, { downloaded, total })
      await flushPromises()
      expect(primaryButton().text()).toBe(`下载中 ${percent}`)
      expect(wrapper.find('.desktop-update-size').exists()).toBe(sizesShown)
    })

    it('without a length the bar waits at 0 and jumps to full when installing', async () => {
      const { shell } = await mountNotice()
      await runCheck()
      await primaryButton().trigger('click')
      shell.emit(kProgressEvent, { downloaded: 4096, total: 0 })
      await flushPromises()
      expect(barWidth()).toBe('0%')
      shell.emit(kProgressEvent, { downloaded: 8192, total: 8192, status: 'installing' })
      await flushPromises()
      expect(barWidth()).toBe('100%')
    })

    it.each([
      ['the shell text unchanged', '安装包校验失败，请重试', '安装包校验失败，请重试'],
      ['a download failure text', '下载失败：connection reset', '下载失败：connection reset'],
      ['the message of an error object', new Error('网络中断'), '网络中断'],
      ['the fallback for an empty text', '', '升级失败，请重试'],
      ['the fallback for no value', undefined, '升级失败，请重试'],
    ])('a rejection shows %s and allows a retry', async (_name, reason, shown) => {
      const install = deferred()
      const { shell } = await mountNotice({
        answers: { desktop_version: '1.1.5', install_desktop_update: () => install.promise },
      })
      await runCheck()
      await primaryButton().trigger('click')
      shell.emit(kProgressEvent, { downloaded: 300, total: 1000 })
      install.reject(reason)
      await flushPromises()

      expect(wrapper.find('.desktop-update-error').text()).toBe(shown)
      expect(progressText()).toBe('升级失败，请重试')
      expect(wrapper.find('.desktop-update-bar').classes()).toContain('desktop-update-bar--failed')
      expect(barWidth()).toBe('30%')
      expect(primaryButton().text()).toBe('重新升级')
      expect(primaryButton().attributes('disabled')).toBeUndefined()
      expect(laterButton().attributes('disabled')).toBeUndefined()
    })

    it('stays failed on later progress unless the shell reports installing', async () => {
      const { shell } = await mountNotice({
        answers: { desktop_version: '1.1.5', install_desktop_update: () => Promise.reject('下载失败：timeout') },
      })
      await runCheck()
      await primaryButton().trigger('click')
      await flushPromises()
      shell.emit(kProgressEvent, { downloaded: 10, total: 100 })
      await flushPromises()
      expect(primaryButton().text()).toBe('重新升级')
      shell.emit(kProgressEvent, { downloaded: 100, total: 100, status: 'installing' })
      await flushPromises()
      expect(primaryButton().text()).toBe('正在安装…')
    })

    it('a retry starts again from 0 bytes and clears the error', async () => {
      const attempts = [deferred(), deferred()]
      let attempt = 0
      const { shell } = await mountNotice({
        answers: { desktop_version: '1.1.5', install_desktop_update: () => attempts[attempt++].promise },
      })
      await runCheck()
      await primaryButton().trigger('click')
      shell.emit(kProgressEvent, { downloaded: 600, total: 1000 })
      attempts[0].reject('下载失败：reset')
      await flushPromises()

      await primaryButton().trigger('click')
      expect(shell.bridge.invoke).toHaveBeenCalledTimes(3)
      expect(wrapper.find('.desktop-update-error').exists()).toBe(false)
      expect(primaryButton().text()).toBe('下载中 0%')
      expect(barWidth()).toBe('0%')
      expect(wrapper.find('.desktop-update-size').exists()).toBe(false)
      expect(laterButton().attributes('disabled')).toBeDefined()
    })

    it('a closed card can be dismissed after a failure', async () => {
      await mountNotice({
        answers: { desktop_version: '1.1.5', install_desktop_update: () => Promise.reject('x') },
      })
      await runCheck()
      await primaryButton().trigger('click')
      await flushPromises()
      await mask().trigger('click')
      expect(mask().exists()).toBe(false)
    })
  })

  describe('the subscription', () => {
    it('ends when the component is removed', async () => {
      const { shell } = await mountNotice()
      expect(shell.listenerCount(kProgressEvent)).toBe(1)
      wrapper.unmount()
      wrapper = null
      await flushPromises()
      expect(shell.listenerCount(kProgressEvent)).toBe(0)
    })

    it('ends also when the component is removed before listening has answered', async () => {
      const shell = installFakeShellBridge({ desktop_version: '1.1.5' })
      setUserAgent(kWindowsUserAgent)
      vi.stubGlobal('fetch', jsonFetch(offer120))
      wrapper = mount(DesktopUpdateNotice)
      wrapper.unmount()
      wrapper = null
      await flushPromises()
      expect(shell.bridge.listen).toHaveBeenCalledTimes(1)
      expect(shell.listenerCount(kProgressEvent)).toBe(0)
      await runCheck()
      expect(shell.bridge.invoke).not.toHaveBeenCalled()
    })
  })
})
