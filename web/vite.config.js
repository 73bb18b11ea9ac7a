import vue from '@vitejs/plugin-vue'
import { defineConfig } from 'vite'

// The build lands in dist/ at the repository root, where the desktop build
// picks it up as the shell's built-in files.
export default defineConfig({
  base: '/',
  plugins: [vue()],
  build: {
    outDir: '../dist',
    emptyOutDir: true,
  },
  test: {
    environment: 'jsdom',
    include: ['tests/**/*.test.js'],
    restoreMocks: true,
    unstubGlobals: true,
    unstubEnvs: true,
  },
})
