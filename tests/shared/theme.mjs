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

/** The narrow layout holds up to and including this viewport width in CSS pixels, the wide one above. */
export const NARROW_UP_TO = 768;

/** The sidebar in each layout: its width, what of it shows, and its buttons' icons and padding. */
export const SIDEBAR_LAYOUT = {
  narrow: { width: 64, labels: false, logoText: false, iconSize: '18px', centred: true, padding: { top: '12px', left: '12px' } },
  wide: { width: 200, labels: true, logoText: true, iconSize: '16px', centred: false, padding: { top: '10px', left: '16px' } },
};
