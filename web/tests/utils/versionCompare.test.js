import { describe, expect, it } from 'vitest'
import { compareVersions } from '../../src/utils/versionCompare'
import { compareVersions as exportedByNotice } from '../../src/components/DesktopUpdateNotice.vue'

describe('compareVersions', () => {
  it.each([
    ['1.1.10', '1.1.9', true],
    ['1.1.9', '1.1.10', false],
    ['1.2', '1.2.0', false],
    ['1.2.0', '1.2', false],
    ['1.2.0-beta', '1.2.0', false],
    ['1.2.0', '1.2.0-beta', false],
    ['2.0.0-rc.1', '2.0.0', true],
    ['1.0-2', '1.0.1', true],
    ['1.1.5', '1.1.5', false],
    ['1.1.6', '1.1.5', true],
    ['0.0.1', '0.0.0', true],
    ['1.0.0', '', true],
    ['', '0.0.0', false],
    ['10.0', '9.99.99', true],
    ['1.2.3x', '1.2.2', true],
    ['v2.0', '1.0', false],
  ])('%j newer than %j is %s', (candidate, base, expected) => {
    expect(compareVersions(candidate, base)).toBe(expected)
  })

  it('takes non-text values as text', () => {
    expect(compareVersions(2, '1.9')).toBe(true)
    expect(compareVersions(null, '0')).toBe(false)
  })

  it('is the function the desktop notice exports', () => {
    expect(exportedByNotice).toBe(compareVersions)
  })
})
