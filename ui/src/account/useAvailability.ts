import { useEffect, useState } from 'react';
import type { AvailabilityResult } from '../bridge';
import type { TextKey } from '../i18n';

export type Availability = 'unknown' | 'available' | 'taken';

export const AVAILABILITY_DEBOUNCE_MS = 400;

/** Asks the server about a value 400 ms after its last change, unless the value fails its own rule. */
export function useAvailability(
    value: string,
    validate: (v: string) => TextKey | null,
    check: (v: string) => Promise<AvailabilityResult>,
): Availability {
    const [availability, setAvailability] = useState<Availability>('unknown');
    useEffect(() => {
        setAvailability('unknown');
        if (!value.trim() || validate(value)) return;
        let current = true;
        const timer = setTimeout(() => {
            check(value).then(
                (r) => current && setAvailability(r.available ? 'available' : 'taken'),
                () => current && setAvailability('unknown'),
            );
        }, AVAILABILITY_DEBOUNCE_MS);
        return () => {
            current = false;
            clearTimeout(timer);
        };
    }, [value, validate, check]);
    return availability;
}
