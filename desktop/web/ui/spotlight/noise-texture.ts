// A 160 px tile of desaturated fractal noise, embedded as a data URL.
const svg =
  "<svg xmlns='http://www.w3.org/2000/svg' width='160' height='160' viewBox='0 0 160 160'>" +
  "<filter id='n'><feTurbulence type='fractalNoise' baseFrequency='0.85' numOctaves='2' stitchTiles='stitch'/>" +
  "<feColorMatrix type='saturate' values='0'/></filter>" +
  "<rect width='160' height='160' filter='url(#n)'/></svg>";

export const noiseTexture = 'url("data:image/svg+xml,' + encodeURIComponent(svg) + '")';
