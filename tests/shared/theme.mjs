// The theme's colour tokens as the style sheet declares them, for the suites that check what an
// engine computes from them. The page suite's frame test is where each token's value is owned;
// other tests name a token, so that no colour is written down twice.
export const THEME = {
  bg: '#0B1121',
  surface: '#111B2E',
  card: '#162032',
  border: '#1E3050',
  text: '#E2E8F0',
  text2: '#94A3B8',
  text3: '#64748B',
  green: '#10B981',
  green2: '#059669',
  red: '#EF4444',
  orange: '#F59E0B',
  blue: '#3B82F6',
  purple: '#8B5CF6',
};

/** A #RRGGBB colour as computed styles report it: rgb(r, g, b). */
export function rgb(hex) {
  const n = parseInt(hex.slice(1), 16);
  return `rgb(${n >> 16}, ${(n >> 8) & 255}, ${n & 255})`;
}
