import { expect, test } from 'vitest';
test('placeholder until the stores land', () => { expect(1).toBe(1); });
