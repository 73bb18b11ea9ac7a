import { describe, expect, it } from 'vitest'
import { compactSizeText, megabyteText } from '../../src/utils/byteSize'

describe('megabyteText (desktop notice)', () => {
  it.each([
    [0, '0 MB'],
    [-10, '0 MB'],
    [5000, '0.0 MB'],
    [1572864, '1.5 MB'],
    [1048576, '1.0 MB'],
    [104857600, '100.0 MB'],
    [1101004, '1.0 MB'],
    [1101005, '1.1 MB'],
  ])('%d bytes read %j', (bytes, text) => {
    expect(megabyteText(bytes)).toBe(text)
  })
})

describe('compactSizeText (mobile notice)', () => {
  it.each([
    [0, ''],
    [-1, ''],
    [Number.NaN, ''],
    [Number.POSITIVE_INFINITY, ''],
    [100, '1 KB'],
    [1000000, '977 KB'],
    [1048575, '1024 KB'],
    [1048576, '1.0 MB'],
    [1572864, '1.5 MB'],
  ])('%d bytes read %j', (bytes, text) => {
    expect(compactSizeText(bytes)).toBe(text)
  })
})
