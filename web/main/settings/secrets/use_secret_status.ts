// Which named secrets the credential store holds, as the page may know it: one bool per name.
import { useCallback, useEffect, useRef, useState } from "react";
import { command_api } from "../../api/command_api";
import type { SecretName, SecretStatus } from "../../api/service_types";

/** True when the status says the secret is stored; unknown counts as not stored. */
export function is_stored(status: SecretStatus | null, name: SecretName): boolean {
  return status?.[name] === true;
}

/**
 * The secret status (null until the first reply) and a function that reads it again. It is read
 * at mount; a failed read keeps what was there.
 */
export function use_secret_status(): [SecretStatus | null, () => void] {
  const [status, setStatus] = useState<SecretStatus | null>(null);
  const mounted = useRef(false);

  const refresh = useCallback(() => {
    command_api.secretStatus().then(
      (reply) => {
        if (mounted.current) setStatus(reply);
      },
      () => {},
    );
  }, []);

  useEffect(() => {
    mounted.current = true;
    refresh();
    return () => {
      mounted.current = false;
    };
  }, [refresh]);

  return [status, refresh];
}
